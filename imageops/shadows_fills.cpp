/*
 * Gives a bitmap a soft drop shadow and fills rectangles with a plain colour. AddSoftShadowBitmap
 * grows the canvas if asked, then hands SoftShadowApply views that point straight into the bitmap,
 * so the merge happens in place. The alpha plane carries the data: it starts as the picture's
 * shape, is blurred into the shadow, and ends as the two combined. The TImageEnProc methods run
 * these plain functions between their begin and end calls and stop when the begin call refuses.
 */
#include "imageops/shadows_fills.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "imageops/imageenproc.h"
#include "imageops/neighbourhood.h"
#include "platform/rtl/parallel.h"

// The offset counts twice because the picture is centred on the grown canvas, so just half of the
// margin lies on the side the shadow moves to. With dx = 4, dy = -7 and sigma = 3.5 the result is
// 2 * 7 + 17 = 31.
int64_t SoftShadowMargin(int dx, int dy, double sigma) {
  const int64_t off = std::max(std::llabs(int64_t(dx)), std::llabs(int64_t(dy)));
  int64_t blur = 0;
  // Testing against 40 first keeps a huge or infinite sigma from being converted to int64_t, which
  // would be undefined.
  if (sigma > 0.0) blur = sigma >= 40.0 ? 200 : std::min<int64_t>(int64_t(5.0 * sigma), 200);
  return std::max<int64_t>(2 * off + blur, 1);
}

void SoftShadowApply(const TPixView& rgb, const TPixView& alpha, int dx, int dy, double sigma, TRGB colour,
                     int intensity, TProgress* progress) {
  if (alpha.Empty()) return;
  const int W = alpha.Width, H = alpha.Height;
  // O: the shape before the blur; the alpha plane itself becomes the shadow
  TPixBuf shape(W, H, 1);
  for (int y = 0; y < H; ++y) std::memcpy(shape.Row(y), alpha.Row(y), size_t(W));
  if (sigma > 0.0) BlurPlane(alpha, MakeBlurKernel(sigma), progress);
  // the blurred alpha moved by (dx, dy) into its own plane
  TPixBuf moved(W, H, 1);
  ParallelRows(H, W, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const int64_t sy = int64_t(y) - dy;
      if (sy < 0 || sy >= H) continue;
      const uint8_t* s = alpha.Row(int(sy));
      uint8_t* d = moved.Row(y);
      for (int x = 0; x < W; ++x) {
        const int64_t sx = int64_t(x) - dx;
        if (sx >= 0 && sx < W) d[x] = s[sx];
      }
    }
  });
  const int i = std::clamp(intensity, 0, 100);
  // Divisor for the shadow's alpha where the picture is fully transparent: intensity 100 gives 1,
  // 50 gives 2 and 0 gives 3, so a blurred value of 200 becomes 200, 100 or 66.
  const double k = 3.0 - 2.0 * i / 100.0;
  const uint8_t shadow[3] = {colour.b, colour.g, colour.r};
  // Each row reads the planes and writes only its own alpha and colour row.
  ParallelRows(H, W, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const uint8_t* o = shape.Row(y);
      const uint8_t* s = moved.Row(y);
      uint8_t* a = alpha.Row(y);
      uint8_t* p = rgb.Empty() ? nullptr : rgb.Row(y);
      for (int x = 0; x < W; ++x) {
        const int ov = o[x], sv = s[x];
        if (ov == 0 && sv != 0) {
          if (p) std::memcpy(p + x * 3, shadow, 3);
          a[x] = uint8_t(k == 1.0 ? sv : int(sv / k));
        } else if (ov == 255 || (ov == 0 && sv == 0)) {
          a[x] = uint8_t(ov);
        } else {
          // On a partly covered pixel the shadow is laid over the colour with weight u, then the
          // picture's own colour over that with weight b. With ov = sv = 128, a channel of 200 and
          // a black shadow, sc is 99, the channel becomes 149 and alpha 191.
          const double u = sv / 255.0, b = ov / 255.0;
          if (p)
            for (int c = 0; c < 3; ++c) {
              const int cv = p[x * 3 + c];
              const int sc = int(shadow[c] * u + (1.0 - u) * cv);
              p[x * 3 + c] = uint8_t(std::clamp(int(b * cv + (1.0 - b) * sc), 0, 255));
            }
          a[x] = uint8_t(std::clamp(int((b + u * (1.0 - b)) * 255.0), 0, 255));
        }
      }
    }
  });
}

void AddSoftShadowBitmap(TIEBitmap& bmp, int dx, int dy, double sigma, bool enlarge, TRGB colour, int intensity,
                         const std::function<void(int)>& progress) {
  if (bmp.IsEmpty()) return;
  const TIEPixelFormat fmt = bmp.PixelFormat();
  if (fmt != ie24RGB && fmt != ie1g) return;
  if (std::isnan(sigma)) sigma = 0.0;
  if (enlarge) {
    const int64_t m = SoftShadowMargin(dx, dy, sigma);
    const int64_t nw = bmp.Width() + m, nh = bmp.Height() + m;
    // Returns before anything is changed, so a picture too large to grow stays as it was.
    if (nw > INT_MAX / 4 || nh > INT_MAX / 4) return;
    // the picture centred on a black, transparent canvas; the odd pixel goes to the far side
    TIEBitmap grown(int(nw), int(nh), fmt);
    TIEBitmap& ga = grown.AlphaChannel();
    for (int y = 0; y < ga.Height(); ++y) std::memset(ga.ScanLine(y), 0, ga.RowLen());
    const int ox = int(m / 2), oy = int(m / 2);
    bmp.AlphaChannel();  // opaque when the picture had none
    bmp.CopyRectTo(grown, 0, 0, ox, oy, bmp.Width(), bmp.Height(), true);
    bmp = std::move(grown);
  }
  // Fetched after the move above, which replaces the bitmap. Without growth a fully opaque picture
  // shows no shadow, as pixels with ov = 255 are kept.
  TIEBitmap& alpha = bmp.AlphaChannel();
  alpha.SetFull(false);
  const int W = bmp.Width(), H = bmp.Height();
  const TPixView av{alpha.ScanLine(0), W, H, ptrdiff_t(alpha.RowLen()), 1};
  TProgress prog(progress);
  if (fmt == ie24RGB) {
    const TPixView rv{bmp.ScanLine(0), W, H, ptrdiff_t(bmp.RowLen()), 3};
    SoftShadowApply(rv, av, dx, dy, sigma, colour, intensity, &prog);
  } else {
    // one bit: the picture's bit is cleared (black) wherever the shadow shows through
    TPixBuf before(W, H, 1);
    // SoftShadowApply overwrites this plane, and the loop below needs the old alpha to find the
    // pixels that only the shadow covers.
    for (int y = 0; y < H; ++y) std::memcpy(before.Row(y), av.Row(y), size_t(W));
    SoftShadowApply(TPixView{}, av, dx, dy, sigma, colour, intensity, &prog);
    for (int y = 0; y < H; ++y) {
      const uint8_t* o = before.Row(y);
      const uint8_t* a = av.Row(y);
      for (int x = 0; x < W; ++x)
        if (o[x] == 0 && a[x] != 0) bmp.SetPixel1g(x, y, false);
    }
  }
}

void FillRegion(TIEBitmap& bmp, int x1, int y1, int x2, int y2, TRGB colour, const std::function<void(int)>& progress) {
  x1 = std::clamp(x1, 0, bmp.Width());
  // With x1 as the lower bound a reversed range becomes empty: 5 to 3 turns into 5 to 5.
  x2 = std::clamp(x2, x1, bmp.Width());
  y1 = std::clamp(y1, 0, bmp.Height());
  y2 = std::clamp(y2, y1, bmp.Height());
  if (bmp.PixelFormat() == ie24RGB) {
    for (int y = y1; y < y2; ++y) {
      TRGB* r = bmp.RGBLine(y);
      std::fill(r + x1, r + x2, colour);
      if (progress) progress(int((y - y1 + 1) * 100.0 / (y2 - 1 - y1 + 0.5)));
    }
  } else if (bmp.PixelFormat() == ie1g) {
    const bool white = colour.r != 0;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) bmp.SetPixel1g(x, y, white);
  }
}

// ---------------------------------------------------------------------------------------
// TImageEnProc operations

void TImageEnProc::AddSoftShadow(int offsetX, int offsetY, double radius, bool enlarge, TColor colour, int intensity) {
  if (!FBitmap || FBitmap->IsEmpty()) return;
  if (!BeginWholeOperation({ie24RGB, ie1g}, "AddSoftShadow")) return;
  const TRGB c = ColorToRGBTriple(colour);
  AddSoftShadowBitmap(*FBitmap, offsetX, offsetY, radius, enlarge, c, intensity, ProgressFn());
  EndWholeOperation();
}

void TImageEnProc::Fill(int32_t rgb) {
  TProcWork w;
  if (!BeginOperation({ie24RGB, ie1g}, "Fill", w)) return;
  const TRGB c{uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16)};
  FillRegion(*w.Bitmap, w.X1, w.Y1, w.X2, w.Y2, c, ProgressFn());
  EndOperation(w);
  FinishWork();
}

void TImageEnProc::FillColor(TColor colour) {
  const TRGB c = ColorToRGBTriple(colour);
  // Red goes into the third byte and blue into the lowest: red 255, green 128, blue 0 gives
  // 0xFF8000.
  Fill(int32_t(c.r) * 65536 + int32_t(c.g) * 256 + int32_t(c.b));
}
