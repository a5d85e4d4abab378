/*
 * Applies picture effects in place; those on a TIEBitmap make it 24-bit before touching its
 * pixels, so the byte loops can count on three bytes per pixel. The distortions only work out a
 * source point for each output pixel: ResampleWrapped reads an unchanged copy there and leaves
 * points outside the picture to SampleWrapped. Effects built on the processing object pass the
 * bitmap through WithProc, and mirrored halves and quarters are put together with CopyRectScaled.
 */
#include "effects/presets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imageops/imageenproc.h"
#include "imageops/pixel_filters.h"
#include "platform/gr32/transforms.h"
#include "platform/rtl/parallel.h"
#include "platform/rtl/sysutils.h"

namespace {

void Ensure24(TIEBitmap& b) {
  if (!b.IsEmpty() && b.PixelFormat() != ie24RGB) b.SetPixelFormat(ie24RGB);
}

uint8_t ClampByte(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// Row progress of a routine with a progress flag: nothing unless the flag asks for it. The
// bar shows while the routine runs and is back at rest (hidden, 0 of 100) on every return.
class TRowProgress {
public:
  // bar_ stays null when progress is not wanted or there is no bar, and the other methods test
  // only that.
  TRowProgress(TEffectProgress* bar, bool wanted, int rows) : bar_(wanted ? bar : nullptr) {
    if (!bar_) return;
    bar_->SetVisible(true);
    bar_->SetMax(rows);
  }
  ~TRowProgress() {
    if (bar_) TEffectProgressReset reset(*bar_);
  }
  // A copy would reset the bar in its own destructor while the first object is still counting
  // rows.
  TRowProgress(const TRowProgress&) = delete;
  TRowProgress& operator=(const TRowProgress&) = delete;
  void Row(int y) {
    if (bar_) bar_->SetPosition(y);
  }

private:
  TEffectProgress* bar_;
};

// Runs operations of the processing object on a bitmap and hands the result back.
template <class F>
void WithProc(TIEBitmap& bitmap, F&& work) {
  // The bitmap is moved into the object and is in a moved-from state until the work ends, so the
  // callback must go through proc and not touch the bitmap.
  TImageEnProc proc;
  *proc.IEBitmap() = std::move(bitmap);
  work(proc);
  bitmap = std::move(*proc.IEBitmap());
}

// Output := the wrap-around sample of the unchanged picture at the source point that
// `source(x, y, sx, sy)` gives; a point without a usable sample keeps the pixel's colour.
template <class F>
void ResampleWrapped(TIEBitmap& bitmap, TRowProgress& progress, F&& source) {
  const TIEBitmap original(bitmap);
  const int W = bitmap.Width(), H = bitmap.Height();
  // Strictly below W - 1 and H - 1, the right and lower neighbours of a sample still lie inside
  // the picture.
  const float lastX = float(W - 1), lastY = float(H - 1);
  // Each output row depends only on the untouched original: rows go to the cores in bands,
  // and the progress still sees every row in order.
  ParallelRows(H, W, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      uint8_t* row = bitmap.ScanLine(y);
      for (int x = 0; x < W; ++x) {
        float sx, sy;
        source(x, y, sx, sy);
        uint8_t* out = row + size_t(x) * 3;
        // The negated form also sends NaN this way, since every comparison with NaN is false;
        // SampleWrapped refuses it and leaves the pixel as it was.
        if (!(sx >= 0 && sy >= 0 && sx < lastX && sy < lastY)) {
          SampleWrapped(original, sx, sy, out);
          continue;
        }
        // Inside: the same weights and sums as SampleWrapped without its wrapping.
        const int ix = int(sx), iy = int(sy);
        // The fraction is the weight of the farther neighbour: sx = 2.25 mixes column 2 by 0.75
        // with column 3 by 0.25.
        const float fx = sx - float(ix), fy = sy - float(iy);
        const float cw[2] = {1.0f - fx, fx}, rw[2] = {1.0f - fy, fy};
        float sum[3] = {0, 0, 0};
        for (int j = 0; j < 2; ++j) {
          const uint8_t* p = original.ScanLine(iy + j) + size_t(ix) * 3;
          for (int i = 0; i < 2; ++i, p += 3) {
            const float w = cw[i] * rw[j];
            sum[0] += float(p[0]) * w;
            sum[1] += float(p[1]) * w;
            sum[2] += float(p[2]) * w;
          }
        }
        for (int c = 0; c < 3; ++c) out[c] = ClampByte(int(std::nearbyint(sum[c])));
      }
    }
  }, [&](int y) { progress.Row(y); });
}

constexpr float kPi = 3.14159265358979323846f;

}  // namespace

// Copies the nearest source pixel without blending. Both pictures must be 24-bit already, as three
// bytes are copied per pixel without a look at the format.
void CopyRectScaled(const TIEBitmap& src, int xs, int ys, int sw, int sh, TIEBitmap& dst, int xd, int yd, int dw,
                    int dh) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || src.IsEmpty() || dst.IsEmpty()) return;
  // Steps are fixed point with 14 fraction bits: 100 source columns over 50 target columns give
  // 32768, so target offset 3 reads source offset 98304 >> 14 = 6.
  const int64_t stepX = Trunc64(double(sw) / double(dw) * 16384.0);
  const int64_t stepY = Trunc64(double(sh) / double(dh) * 16384.0);
  // Only the target range is clipped. Source offsets still count from xd and yd, so a rectangle
  // starting at -10 shows its eleventh column at x = 0 instead of shifting.
  const int x0 = std::max(xd, 0), x1 = std::min(xd + dw, dst.Width());
  const int y0 = std::max(yd, 0), y1 = std::min(yd + dh, dst.Height());
  if (x0 >= x1 || y0 >= y1) return;
  std::vector<int> columns(size_t(x1 - x0));
  for (int x = x0; x < x1; ++x)
    columns[size_t(x - x0)] = std::clamp(int(xs + ((int64_t(x - xd) * stepX) >> 14)), 0, src.Width() - 1);
  // Rows are read before they are written, so a copy within one picture works too.
  std::vector<uint8_t> line(size_t(x1 - x0) * 3);
  for (int y = y0; y < y1; ++y) {
    const int sy = std::clamp(int(ys + ((int64_t(y - yd) * stepY) >> 14)), 0, src.Height() - 1);
    const uint8_t* s = src.ScanLine(sy);
    for (int x = x0; x < x1; ++x) std::memcpy(&line[size_t(x - x0) * 3], s + size_t(columns[size_t(x - x0)]) * 3, 3);
    std::memcpy(dst.ScanLine(y) + size_t(x0) * 3, line.data(), line.size());
  }
}

// Rounds every channel byte to a multiple of step through a table; a step below 1 changes nothing.
void SolarizeBitmap(int step, TIEBitmap& bitmap, TEffectProgress* progress) {
  if (step < 1 || bitmap.IsEmpty()) return;
  Ensure24(bitmap);
  uint8_t table[256];
  // A multiple above 255 wraps in the byte: with step 16, 240 stays 240, but 248 and above round
  // to 16 steps, and 256 is stored as 0.
  for (int c = 0; c < 256; ++c) table[c] = uint8_t(step * Round(double(c) / double(step)));
  TRowProgress rows(progress, progress != nullptr, bitmap.Height());
  for (int y = 0; y < bitmap.Height(); ++y) {
    rows.Row(y);
    uint8_t* p = bitmap.ScanLine(y);
    for (size_t i = 0; i < size_t(bitmap.Width()) * 3; ++i) p[i] = table[p[i]];
  }
}

// Presets 0 to 2 only shift the channels; 3 to 11 repeat the three table rows and add a contrast
// or saturation step by group of three. Preset 7 takes row 7 % 3 = 1, then saturation 45.
void NightEffect(TImageEnProc& proc, int preset) {
  if (preset < 0 || preset > 11) return;
  static const int kIntensity[3][3] = {{-150, -150, -110}, {-150, -110, -150}, {-110, -150, -150}};
  // Presets 1 and 2 have values of their own, so rows 1 and 2 of the table serve only the later
  // presets.
  if (preset == 1) proc.IntensityRGBall(-150, -120, -150);
  else if (preset == 2) proc.IntensityRGBall(-120, -150, -150);
  else {
    const int* v = kIntensity[preset % 3];
    proc.IntensityRGBall(v[0], v[1], v[2]);
  }
  if (preset >= 3 && preset <= 5) proc.Contrast(10);
  else if (preset >= 6 && preset <= 8) proc.AdjustSaturation(45);
  else if (preset >= 9) proc.AdjustSaturation(120);
}

// Presets 0 to 3 set the first value alone, 4 to 7 add the second and 8 to 11 use all three.
void BrightnessContrastPreset(TImageEnProc& proc, int preset) {
  static const int kArgs[12][3] = {{70, 0, 0},    {100, 0, 0},  {140, 0, 0},   {180, 0, 0},
                                   {70, 50, 0},   {100, 30, 0}, {140, -20, 0}, {180, -40, 0},
                                   {70, 60, 120}, {70, 70, 80}, {70, 30, 50},  {70, 100, 20}};
  if (preset < 0 || preset > 11) return;
  proc.AdjustBrightnessContrastSaturation(kArgs[preset][0], kArgs[preset][1], kArgs[preset][2]);
}

// Blends the four pixels around a point, wrapping at the edges. On false, out is not written,
// which ResampleWrapped relies on to keep the old colour. The bitmap must be 24-bit and not empty,
// because the wrapping divides by its width and height.
bool SampleWrapped(const TIEBitmap& bitmap, float sx, float sy, uint8_t out[3]) {
  constexpr float kLimit = 1073741824.0f;  // 2^30
  // The limit keeps the conversions to int below defined and leaves room for adding 1 to the
  // index.
  if (!std::isfinite(sx) || !std::isfinite(sy) || std::fabs(sx) > kLimit || std::fabs(sy) > kLimit) return false;
  const int W = bitmap.Width(), H = bitmap.Height();
  int ix = int(sx), iy = int(sy);  // Trunc
  float cw[2], rw[2];
  if (sy >= 0) {
    const float f = sy - float(iy);
    rw[0] = 1.0f - f;
    rw[1] = f;
  } else {
    // The conversion to int truncates toward zero, so below zero the fraction is measured the
    // other way and the weights swap. With W = 10, sx = -2.25 gives ix = -2 and weights 0.25 and
    // 0.75; ix then wraps to 7, and columns 7 and 8 blend to position 7.75, which is 10 - 2.25.
    const float u = float(iy) - sy;
    rw[0] = u;
    rw[1] = 1.0f - u;
  }
  if (sx >= 0) {
    const float f = sx - float(ix);
    cw[0] = 1.0f - f;
    cw[1] = f;
  } else {
    const float u = float(ix) - sx;
    cw[0] = u;
    cw[1] = 1.0f - u;
  }
  if (ix < 0) ix = W - ((-ix) % W) - 1;
  if (ix > W - 1) ix %= W;
  if (iy < 0) iy = H - ((-iy) % H) - 1;
  if (iy > H - 1) iy %= H;
  float sum[3] = {0, 0, 0};
  for (int j = 0; j < 2; ++j) {
    int row = iy + j;
    // iy is within 0 .. H - 1 by now, so only the row after the last one gets here, and H - (H -
    // 1) - 1 = 0 wraps it to the first.
    if (row >= H) row = H - iy - j;
    row = std::clamp(row, 0, H - 1);
    const uint8_t* line = bitmap.ScanLine(row);
    for (int i = 0; i < 2; ++i) {
      int col = ix + i;
      if (col >= W) col = W - ix - i;
      col = std::clamp(col, 0, W - 1);
      const float w = cw[i] * rw[j];
      const uint8_t* p = line + size_t(col) * 3;
      sum[0] += float(p[0]) * w;
      sum[1] += float(p[1]) * w;
      sum[2] += float(p[2]) * w;
    }
  }
  // The sums are finite and within -0.5 .. 255.5 of a byte (the weights add up to 1).
  for (int c = 0; c < 3; ++c) out[c] = ClampByte(int(std::nearbyint(sum[c])));
  return true;
}

// The angle of a vector in radians, from -pi/2 up to 3 pi/2. The left half-plane adds pi because
// atan cannot tell opposite directions apart: (-1, -1) gives pi/4 + pi. A zero dx is handled apart
// to avoid the division, and the zero vector gives 0.
float PolarAngle(float dx, float dy) {
  if (dx > 0) return std::atan(dy / dx);
  if (dx < 0) return std::atan(dy / dx) + kPi;
  if (dy > 0) return kPi / 2;
  if (dy < 0) return -kPi / 2;
  return 0;
}

void FishEyeEffect(TIEBitmap& bitmap, int progressFlag, int strength, TEffectProgress* progress) {
  if (bitmap.IsEmpty()) return;
  Ensure24(bitmap);
  const int W = bitmap.Width(), H = bitmap.Height();
  const float cx = float(W) / 2.0f, cy = float(H) / 2.0f;
  // The radius grows with strength: 0 gives 0.6 of the longer side, 8 gives all of it.
  const float R = (0.05f * float(strength) + 0.6f) * float(std::max(W, H));
  TRowProgress rows(progress, progressFlag == kProgressFlag, H);
  ResampleWrapped(bitmap, rows, [&](int x, int y, float& sx, float& sy) {
    const float dx = float(x) - cx, dy = float(y) - cy;
    const float r = std::sqrt(dx * dx + dy * dy);
    // The exact centre has no direction, and dividing by r would give NaN there.
    if (r != 0.0f) {
      // Near the centre m is about r / 2, which magnifies twice; at r = R / 2 it equals r and the
      // pixel stays put; farther out it grows faster than r. At r = R the division by zero gives a
      // point that SampleWrapped refuses, so that pixel keeps its colour.
      const float m = (1.0f / (1.0f - r / R) - 1.0f) * R / 2.0f;
      sx = cx + dx * m / r;
      sy = cy + dy * m / r;
    } else {
      sx = cx;
      sy = cy;
    }
  });
}

void TwirlEffect(TIEBitmap& bitmap, int preset, int progressFlag, TEffectProgress* progress) {
  if (bitmap.IsEmpty()) return;
  const int W = bitmap.Width(), H = bitmap.Height();
  // K is the distance in pixels over which the turn grows by one radian, so a larger K twists
  // less. W = 400 with preset 6 gives 10 * 20 = 200; a preset above 16 makes K negative and
  // reverses the twist.
  const int K = (16 - preset) * Round(double(W) / 20.0);
  if (K == 0) return;  // narrower than 10 pixels (or preset 16): nothing to turn by
  Ensure24(bitmap);
  const float cx = float(W - 1) / 2.0f, cy = float(H - 1) / 2.0f;
  TRowProgress rows(progress, progressFlag == kProgressFlag, H);
  ResampleWrapped(bitmap, rows, [&](int x, int y, float& sx, float& sy) {
    const float dx = float(x) - cx, dy = float(y) - cy;
    const float r = std::sqrt(dx * dx + dy * dy);
    if (r != 0.0f) {
      // The radius is kept and only the angle changes. The constant quarter turn applies at every
      // distance, so even the area around the centre is rotated.
      const float t = PolarAngle(dx, dy) - r / float(K) + kPi / 2.0f;
      sx = r * std::cos(t) + cx;
      sy = r * std::sin(t) + cy;
    } else {
      sx = cx;
      sy = cy;
    }
  });
}

void MirrorRotateEffect(TIEBitmap& bitmap, int preset) {
  if (bitmap.IsEmpty()) return;
  Ensure24(bitmap);
  const int W = bitmap.Width(), H = bitmap.Height();
  const int hw = Round(W / 2.0), hh = Round(H / 2.0);
  switch (preset) {
    case 0:
    case 1: {
      // With one column hw is Round(0.5) = 0, so there is no half to copy.
      if (W < 2) return;
      TIEBitmap mirrored(bitmap);
      WithProc(mirrored, [](TImageEnProc& p) { p.Flip(0); });
      // Source and target rectangles have equal sizes, so the step is exactly one pixel;
      // CopyRectScaled clips what reaches past the right edge.
      if (preset == 0) CopyRectScaled(mirrored, hw, 0, 2 * hw - 1, 2 * hh - 1, bitmap, hw, 0, 2 * hw - 1, 2 * hh - 1);
      else CopyRectScaled(mirrored, 0, 0, hw, 2 * hh - 1, bitmap, 0, 0, hw, 2 * hh - 1);
      return;
    }
    case 7: {
      if (H < 2) return;
      TIEBitmap flipped(bitmap);
      WithProc(flipped, [](TImageEnProc& p) { p.Flip(1); });
      CopyRectScaled(flipped, 0, 0, 2 * hw, hh, bitmap, 0, 0, 2 * hw - 1, hh);
      return;
    }
    case 2: WithProc(bitmap, [](TImageEnProc& p) { p.Rotate(180, true, false, -1); }); return;
    case 3: WithProc(bitmap, [](TImageEnProc& p) { p.Flip(1); }); return;
    case 4: WithProc(bitmap, [](TImageEnProc& p) { p.Flip(0); }); return;
    case 5: WithProc(bitmap, [](TImageEnProc& p) { p.Rotate(90, true, false, -1); }); return;
    case 6: WithProc(bitmap, [](TImageEnProc& p) { p.Rotate(-90, true, false, -1); }); return;
    default: return;
  }
}

// Mode 1 leaves the blur to the processing object and shows no progress; other modes average the
// four pixels lying diagonally at the given distance.
void BlurEffect(TIEBitmap& bitmap, int amount, int progressFlag, int mode, TEffectProgress* progress) {
  if (bitmap.IsEmpty()) return;
  Ensure24(bitmap);
  const int W = bitmap.Width(), H = bitmap.Height();
  if (mode == 1) {
    // The radius follows the width: amount 3 gives 6 on a picture 600 pixels wide.
    const double radius = double(W) / 300.0 * amount;
    WithProc(bitmap, [&](TImageEnProc& p) { p.Blur(radius); });
    return;
  }
  TRowProgress rows(progress, progressFlag == kProgressFlag, H);
  // A row or column index past the far edge (the amount reaching across the whole picture)
  // is clamped to the last one.
  std::vector<int> left(static_cast<size_t>(W)), right(static_cast<size_t>(W));
  for (int x = 0; x < W; ++x) {
    // Where the left neighbour would fall outside, the column itself is taken; on the right it is
    // W - x. With W = 100 and amount 5, x = 3 reads 3 on the left and x = 97 reads 3 on the right.
    left[size_t(x)] = x - amount < 0 ? x : x - amount;
    right[size_t(x)] = std::min(x + amount >= W ? W - x : x + amount, W - 1);
  }
  // Rows are blurred in place from the top, so the upper samples mostly come from rows already
  // blurred. Another order, or splitting the rows between threads, would change the result.
  for (int y = 0; y < H; ++y) {
    rows.Row(y);
    const int up = y - amount < 0 ? y : y - amount;
    const int down = std::min(y + amount >= H ? H - y : y + amount, H - 1);
    const uint8_t* u = bitmap.ScanLine(up);
    const uint8_t* d = bitmap.ScanLine(down);
    uint8_t* o = bitmap.ScanLine(y);
    for (int x = 0; x < W; ++x) {
      const size_t l = size_t(left[size_t(x)]) * 3, r = size_t(right[size_t(x)]) * 3;
      for (int c = 0; c < 3; ++c)
        o[size_t(x) * 3 + size_t(c)] = uint8_t((unsigned(u[l + size_t(c)]) + d[l + size_t(c)] + u[r + size_t(c)] + d[r + size_t(c)]) >> 2);
    }
  }
}

void EngravingEffect(TIEBitmap& bitmap, int preset, int sizeMode, TEffectProgress* progress) {
  if (bitmap.IsEmpty() || preset < 0 || preset > 11) return;
  (void)sizeMode;
  (void)progress;
  Ensure24(bitmap);
  // Presets 7 to 11 use thresholds 100 to 140; the others pass -1.
  const int threshold = preset > 6 ? 10 * preset + 30 : -1;
  if (preset >= 4 && preset <= 7) {
    static const TColor kInk[4] = {0xFF0000, 0x13A425, 0x1A64FF, 0xA00000};
    const TColor ink = kInk[preset - 4];
    // A TColor holds red in its low byte, so 0x1A64FF is red 255, green 100, blue 26.
    const uint8_t ir = uint8_t(ink & 0xFF), ig = uint8_t((ink >> 8) & 0xFF), ib = uint8_t((ink >> 16) & 0xFF);
    TIEBitmap mask(bitmap);
    WithProc(mask, [&](TImageEnProc& p) {
      p.ConvertToBWThreshold(threshold);
      p.ConvertTo24Bit();
    });
    // The white layer, opaque where the black-and-white picture is white, over the ink.
    for (int y = 0; y < bitmap.Height(); ++y) {
      const uint8_t* m = mask.ScanLine(y);
      uint8_t* o = bitmap.ScanLine(y);
      for (int x = 0; x < bitmap.Width(); ++x) {
        const int a = m[size_t(x) * 3 + 2];
        const uint8_t bg[3] = {ib, ig, ir};
        // White in the mask (a = 255) gives 255 and black (a = 0) leaves the ink, so a green of
        // 100 becomes 255 or stays 100. The picture's own colours survive only through the mask.
        for (int c = 0; c < 3; ++c) o[size_t(x) * 3 + size_t(c)] = uint8_t(bg[c] + a * (255 - bg[c]) / 255);
      }
    }
    return;
  }
  WithProc(bitmap, [&](TImageEnProc& p) {
    p.ConvertToBWThreshold(threshold);
    p.ConvertTo24Bit();
    // Presets 4 to 7 have returned already, so q is 1, 4 and 6 for presets 1 to 3, giving hues 65,
    // 170 and 240. Preset 0 and presets 8 to 11 stay black and white.
    const int q = preset > 1 ? 2 * preset : preset;
    if (q > 0 && q < 8) p.Colorize(35 * q + 30, 50, 50.0);
  });
}

// Builds the result in layer0 from half-size copies of layer2, which is flipped or tinted between
// the copies. Presets 0 and 1 return a picture of about half the height, the others keep the size.
void CombinationEffect(TIEBitmap& bitmap, int preset, int sizeMode, TEffectProgress* progress) {
  if (preset < 0 || preset > 11) return;
  const int W = bitmap.Width(), H = bitmap.Height();
  if (W < 2 || H < 2) return;  // no halves to make
  Ensure24(bitmap);
  // At full size the bar shows (without steps) while the halves are made.
  TRowProgress wait(progress, sizeMode == 0, 100);
  const int hw = Round(W / 2.0), hh = Round(H / 2.0);
  // Never larger than the picture, as Round takes halves to the even number: W = 7 gives hw 4 and
  // ww 7, W = 5 gives hw 2 and ww 3.
  const int ww = 2 * hw - 1, wh = 2 * hh - 1;  // "whole"
  TIEBitmap layer0(bitmap), layer2(bitmap);
  auto flip = [](TIEBitmap& b, int direction) { WithProc(b, [&](TImageEnProc& p) { p.Flip(direction); }); };
  if (preset <= 3) {
    const bool mirrorFirst = preset == 1 || preset == 2;
    // Flipping here makes the flip before the second copy restore the original, so presets 1 and 2
    // put the mirrored half first and presets 0 and 3 put it second.
    if (mirrorFirst) flip(layer2, 0);
    CopyRectScaled(layer2, 0, 0, ww, wh, layer0, 0, 0, hw, hh);
    flip(layer2, 0);
    CopyRectScaled(layer2, 0, 0, ww, wh, layer0, hw, 0, hw, hh);
    if (preset <= 1) {
      // The cut keeps the top-left 2hw x hh; a column it adds (W = 4k + 3) repeats its left
      // neighbour.
      TIEBitmap cut(2 * hw, hh, ie24RGB);
      layer0.CopyRectTo(cut, 0, 0, 0, 0, std::min(2 * hw, W), hh, false);
      for (int y = 0; y < hh; ++y) {
        uint8_t* row = cut.ScanLine(y);
        for (int x = W; x < 2 * hw; ++x) std::memcpy(row + size_t(x) * 3, row + size_t(x - 1) * 3, 3);
      }
      layer0 = std::move(cut);
    } else {
      // layer0 is both source and target of this step, so the flip is made on a copy whose lower
      // rows then replace those of layer0.
      TIEBitmap layer1(layer0);
      flip(layer1, 1);
      CopyRectScaled(layer1, 0, hh, ww, hh, layer0, 0, hh, ww, hh);
    }
  } else {
    static const int kHues[8][4] = {{80, 120, 180, 250}, {20, 70, 120, 170}, {10, 80, 160, 240},
                                    {150, 100, 50, 1},   {217, 35, 156, 198}, {17, 135, 56, 98},
                                    {217, 15, 256, 132}, {120, 150, 26, 200}};
    static const double kLum[4] = {1.0, 1.2, 1.0, 1.5};
    const int* h = kHues[preset - 4];
    const int dx[4] = {0, hw, 0, hw}, dy[4] = {0, 0, hh, hh};
    for (int q = 0; q < 4; ++q) {
      // layer2 is not restored between quarters: each tint works on the result of the one before,
      // so the order of the quarters matters.
      WithProc(layer2, [&](TImageEnProc& p) { p.Colorize(h[q], 70, kLum[q]); });
      CopyRectScaled(layer2, 0, 0, ww, wh, layer0, dx[q], dy[q], hw, hh);
    }
  }
  bitmap = std::move(layer0);
}

void MultiPhotoEffect(TIEBitmap& bitmap, int progressFlag, int strength, TEffectProgress* progress) {
  if (bitmap.IsEmpty()) return;
  Ensure24(bitmap);
  // Tiling comes first, so the fish-eye then bends the finished grid. A width of 1000 with
  // strength 5 passes 100.
  TileImage(bitmap, Round(double(bitmap.Width()) / double(strength + 5)));
  // The same strength also sets the fish-eye radius; 5 and 6 keep the tiles flat.
  if (strength != 5 && strength != 6) FishEyeEffect(bitmap, progressFlag, strength, progress);
}

void LensTransform32(TBitmap32& bitmap, float power) {
  if (bitmap.Empty()) return;
  TBitmap32 copy(bitmap);
  const TFloatRect src{0, 0, double(bitmap.Width() - 1), double(bitmap.Height() - 1)};
  // A power of exactly 10 selects the fish-eye transformation instead of acting as a bloat power.
  if (power == 10.0f) {
    TFishEyeTransformation t;
    t.SrcRect = src;
    Transform(copy, bitmap, t);
  } else {
    TBloatTransformation t;
    t.SrcRect = src;
    t.BloatPower = power;
    Transform(copy, bitmap, t);
  }
  // Transform writes into the copy while reading the bitmap, so the result is handed back only
  // when it is complete.
  bitmap.Assign(copy);
}
