/*
 * Edits pixels directly for one-step commands. Sharpening picks a row routine for the processor
 * and passes it saved copies of the input rows, so it can write in place. The alpha helpers
 * prepare a source plane first, by converting a copy or stretching a mask, and then write the
 * target's alpha. Fading and lighting also work from temporary copies, which keeps the earlier
 * picture's settings unchanged and separates the lighting input from its output.
 */
#include "imageops/direct_filters.h"

#include "imageops/shadows_highlights.h"
#include "platform/gr32/bitmap32.h"
#include "platform/gr32/color32.h"
#include "platform/ieimage/iebitmap.h"
#include "platform/rtl/simd.h"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

// One sharpened row of bytes from the input rows above, at and below it; the first and the
// last pixel are left alone. 32-bit sums suffice (255 * 6.0 and 1275 * 1.0 in 16.16 stay
// below 2^31) and let the compiler work on many bytes at once: 4, 8 or 16 with the
// instruction set of each level (whole-number sums, so the bytes are the same at every one).
inline LUMEREL_KERNEL_INLINE void SharpenRowBody(const uint8_t* up, const uint8_t* mid, const uint8_t* down,
                                                 uint8_t* out, size_t rowBytes, int32_t a32, int32_t k32) {
  // Offsets of 3 reach the same channel of the pixels to the left and right. rowBytes is unsigned,
  // so a row under 6 bytes would wrap the end bound; the 3 x 3 check in Sharpen3x3 prevents that.
  for (size_t i = 3; i < rowBytes - 3; ++i) {
    const int32_t c = mid[i];
    const int32_t S = c + up[i] + down[i] + mid[i - 3] + mid[i + 3];
    // The weights add up to one (alpha - 5k = 1), so flat areas keep their value. With alpha 2, a
    // 120 among four 100s gives 240 - 104 = 136, while a 100 among 100s gives 200 - 100 = 100.
    const int32_t v = ((c * a32 + 32767) >> 16) - ((k32 * S + 32767) >> 16);
    out[i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
  }
}

typedef void TSharpenRow(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, size_t, int32_t, int32_t);

// The same body is inlined into three functions so that each is compiled for its own instruction
// set; Sharpen3x3 calls one through a pointer.
void SharpenRowBaseline(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint8_t* out, size_t rowBytes,
                        int32_t a32, int32_t k32) {
  SharpenRowBody(up, mid, down, out, rowBytes, a32, k32);
}
LUMEREL_TARGET_AVX2 void SharpenRowAvx2(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint8_t* out,
                                        size_t rowBytes, int32_t a32, int32_t k32) {
  SharpenRowBody(up, mid, down, out, rowBytes, a32, k32);
}
LUMEREL_TARGET_AVX512 void SharpenRowAvx512(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint8_t* out,
                                            size_t rowBytes, int32_t a32, int32_t k32) {
  SharpenRowBody(up, mid, down, out, rowBytes, a32, k32);
}

}  // namespace

void Sharpen3x3(TIEBitmap& bitmap, float alpha) {
  if (bitmap.Width() < 3 || bitmap.Height() < 3) throw std::invalid_argument("Bitmap must be at least 3x3");
  // Written as a negated range so that NaN is rejected too. Both checks come before the format
  // change, so a refused call leaves the bitmap as it was.
  if (!(alpha > 1.0f && alpha < 6.0f)) throw std::invalid_argument("Alpha must be >1 and <6");
  if (bitmap.PixelFormat() != ie24RGB) bitmap.SetPixelFormat(ie24RGB);
  const float k = (alpha - 1.0f) / 5.0f;
  const int64_t K = int64_t(std::nearbyint(double(k) * 65536.0));
  const int64_t A = int64_t(std::nearbyint(double(alpha) * 65536.0));
  const int W = bitmap.Width(), H = bitmap.Height();
  const size_t rowBytes = size_t(W) * 3;
  TSharpenRow* const row =
      ForSimdLevel<TSharpenRow*>(SimdLevel(), SharpenRowBaseline, SharpenRowAvx2, SharpenRowAvx512);
  // Three input rows kept aside, so the pass writes in place and reads only the input.
  std::vector<uint8_t> above(rowBytes), centre(rowBytes), below(rowBytes);
  std::copy_n(bitmap.ScanLine(0), rowBytes, above.begin());
  std::copy_n(bitmap.ScanLine(1), rowBytes, centre.begin());
  for (int y = 1; y < H - 1; ++y) {
    std::copy_n(bitmap.ScanLine(y + 1), rowBytes, below.begin());
    row(above.data(), centre.data(), below.data(), bitmap.ScanLine(y), rowBytes, int32_t(A), int32_t(K));
    // After the two swaps above holds the original row y, which the bitmap no longer has, and
    // centre holds row y + 1. The buffer left in below is stale and is refilled at the start of
    // the next pass.
    std::swap(above, centre);
    std::swap(centre, below);
  }
}

void SetAlphaFromRed(TIEBitmap& dst, const TIEBitmap& src) {
  if (dst.IsEmpty() || src.IsEmpty()) return;
  // The format change is made on a copy, so src stays as it is.
  TIEBitmap red = src;
  if (red.PixelFormat() != ie24RGB) red.SetPixelFormat(ie24RGB);
  TIEBitmap& alpha = dst.AlphaChannel();
  const int w = std::min(dst.Width(), red.Width()), h = std::min(dst.Height(), red.Height());
  for (int y = 0; y < h; ++y) {
    const TRGB* s = red.RGBLine(y);
    uint8_t* a = alpha.ScanLine(y);
    for (int x = 0; x < w; ++x) a[x] = s[x].r;
  }
  // Cleared whatever was copied, even when every red byte is 255.
  alpha.SetFull(false);
}

void SetAlphaFromMask(TBitmap32& mask, TBitmap32& target) {
  if (mask.Empty() || target.Empty()) return;
  const int mw = mask.Width(), mh = mask.Height();
  for (int y = 0; y < mh; ++y) {
    TColor32* p = mask.ScanLine(y);
    // This writes into the caller's mask: its old alpha is lost, whereas its draw mode is put back
    // after stretching.
    for (int x = 0; x < mw; ++x) p[x] |= 0xFF000000u;
  }
  TBitmap32 stretched(target.Width(), target.Height());
  const TDrawMode mode = mask.DrawMode();
  mask.SetDrawMode(dmOpaque);
  // Opaque mode makes the stretch replace the pixels of the new bitmap instead of blending with
  // them.
  mask.DrawTo(stretched, TRect{0, 0, target.Width(), target.Height()});
  mask.SetDrawMode(mode);
  IntensityToAlpha(target, stretched);
}

void TileBitmap(const TBitmap32& tile, TBitmap32& target) {
  if (tile.Empty() || target.Empty()) return;
  const int w = tile.Width(), h = tile.Height();
  // The inclusive bound covers a partial last tile: a target 250 wide with tiles of 100 gets them
  // at 0, 100 and 200. At exactly 200 wide the third lies outside and is clipped away.
  for (int i = 0; i <= target.Width() / w; ++i)
    for (int j = 0; j <= target.Height() / h; ++j) tile.DrawTo(target, i * w, j * h);
}

void FadeWithPrevious(const TBitmap32& previous, TBitmap32& photo) {
  if (previous.Empty() || photo.Empty()) return;
  TBitmap32 b;
  // Draw mode and master alpha are set on a copy because previous must keep its own.
  b.Assign(previous);
  b.SetDrawMode(dmBlend);
  b.SetMasterAlpha(127);
  b.DrawTo(photo, 0, 0);
}

TShadowHighlightParams LightingRecord(TLightingPreset preset) {
  switch (preset) {
    case TLightingPreset::TooLight: return {150, 0, 50, 50, 50, 50, 100};
    case TLightingPreset::TooDark: return {0, 150, 50, 50, 50, 50, 100};
    case TLightingPreset::PseudoHDR:
    // Both HDR presets share one record; giving them different values means splitting the labels.
    case TLightingPreset::ContrastHDR: return {180, 180, 70, 50, 70, 50, 100};
    case TLightingPreset::MaximumDetail: return {190, 190, 95, 50, 80, 30, 100};
  }
  return {};
}

TShadowHighlightParams LightingRecord(int highlights, int shadows) {
  return {highlights, shadows, 50, 50, 50, 50, 100};
}

void CorrectLighting(TBitmap32& bitmap, int highlights, int shadows) {
  if (bitmap.Empty()) return;
  TBitmap32 copy;
  copy.Assign(bitmap);
  AdjustShadowsHighlights(copy, bitmap, LightingRecord(highlights, shadows), true);
}
