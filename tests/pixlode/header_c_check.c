/* The library's header is plain C: this file is compiled as C into the test program and
 * fixes the record's layout at compile time. */
#include <stddef.h>

#include "pixlode/pixlode.h"

_Static_assert(sizeof(TShadowHighlightParams) == 28, "seven 32-bit integers");
_Static_assert(offsetof(TShadowHighlightParams, Highlights) == 0, "field order");
_Static_assert(offsetof(TShadowHighlightParams, Shadows) == 4, "field order");
_Static_assert(offsetof(TShadowHighlightParams, Detail) == 8, "field order");
_Static_assert(offsetof(TShadowHighlightParams, HighlightColor) == 12, "field order");
_Static_assert(offsetof(TShadowHighlightParams, ShadowColor) == 16, "field order");
_Static_assert(offsetof(TShadowHighlightParams, Limit) == 20, "field order");
_Static_assert(offsetof(TShadowHighlightParams, Radius) == 24, "field order");

/* Called from C++ so that both entry points are taken through C declarations. */
int pixlode_c_call(uint32_t* pixels, uint32_t width, uint32_t height) {
  TShadowHighlightParams zero = {0, 0, 0, 0, 0, 0, 0};
  blur32(pixels, width, height, 0.5);
  return adjust_sh(pixels, pixels, (int32_t)width, (int32_t)height, &zero);
}
