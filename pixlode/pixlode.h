/* Pixlode: the program's small shared pixel library.
 *
 * Two plain C entry points work on caller-owned buffers of 32-bit pixels (bytes blue,
 * green, red, alpha; one run of width x height pixels, rows without padding). The library
 * allocates nothing that outlives a call and keeps no state between calls, so calls on
 * different buffers may run at the same time on any thread. */
#ifndef PIXLODE_PIXLODE_H
#define PIXLODE_PIXLODE_H

#include <stdint.h>

/* The library's calling convention: stdcall on 32-bit Windows, the one platform
 * convention everywhere else. */
#if defined(_WIN32) && (defined(_M_IX86) || defined(__i386__))
#define PIXLODE_CALL __stdcall
#else
#define PIXLODE_CALL
#endif

#if defined(PIXLODE_BUILDING)
#define PIXLODE_API __attribute__((visibility("default")))
#else
#define PIXLODE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Parameters of the shadows/highlights correction: seven signed 32-bit integers, 28 bytes.
 * adjust_sh reads the first six; Radius tells the caller how strongly to blur the
 * neighbourhood copy it hands in. */
typedef struct TShadowHighlightParams {
  int32_t Highlights;     /* darkening of light regions, percent */
  int32_t Shadows;        /* lightening of dark regions, percent; > 0 picks the gain formula */
  int32_t Detail;         /* share of the neighbourhood in the brightness, percent */
  int32_t HighlightColor; /* colour share of the highlight step, percent */
  int32_t ShadowColor;    /* colour share of the shadow step, percent */
  int32_t Limit;          /* cap of both weights: (Limit / 10 + 1) / 3 */
  int32_t Radius;         /* neighbourhood blur radius, read by the caller only */
} TShadowHighlightParams;

/* Shadows/highlights correction. `target` holds a blurred copy of `source` on entry and
 * receives the corrected picture; alpha comes from `source`. Nothing is touched when width
 * or height is 0 or less. The result carries no information. */
PIXLODE_API int32_t PIXLODE_CALL adjust_sh(const uint32_t* source, uint32_t* target, int32_t width,
                                           int32_t height, const TShadowHighlightParams* params);

/* In-place separable Gaussian blur with standard deviation `sigma` pixels. Alpha bytes are
 * kept. Nothing happens for a null buffer, an empty size, a sigma that is not a positive
 * number, or when the working memory cannot be had. */
PIXLODE_API void PIXLODE_CALL blur32(uint32_t* pixels, uint32_t width, uint32_t height, double sigma);

#ifdef __cplusplus
}
#endif

#endif /* PIXLODE_PIXLODE_H */
