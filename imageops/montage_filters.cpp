/*
 * Resizes, nests and overlays bitmaps through separate working copies, so a stretched draw never
 * reads pixels it has just written. The paper overlay runs in stages: load and scale the texture
 * and the mask, build a 32-bit composite of photo and margin, then shift each texture pixel by
 * that composite's distance from 180. Its failures surface as a false result with a text, and the
 * output is assigned only at the very end.
 */
#include "imageops/montage_filters.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "imageops/geometry.h"
#include "imageops/pixel_filters.h"
#include "imageops/resample.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/parallel.h"

namespace {


constexpr int ClampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Installs the resampler a name stands for; false for a name that means none.
bool InstallResampler(TBitmap32& bitmap, const std::string& name) {
  if (name == "Nearest") {
    bitmap.NewResampler<TNearestResampler>();
  } else if (name == "Biline") {
    bitmap.NewResampler<TDraftResampler>();
  } else if (name == "Spline") {
    bitmap.NewResampler<TKernelResampler>(std::make_unique<TCubicKernel>());
  } else if (name == "Bicube") {
    bitmap.NewResampler<TKernelResampler>(std::make_unique<TSplineKernel>());
  } else {
    return false;
  }
  return true;
}

// The view borrows the bitmap's pixels and must not outlive them. It assumes 3 bytes per pixel,
// which is why LoadPicture brings its result to 24 bits.
TPixView View(TIEBitmap& b) {
  return TPixView{b.ScanLine(0), b.Width(), b.Height(), ptrdiff_t(b.RowLen()), 3};
}

// A 24-bit copy of the picture at width x height by area coverage with bilinear sampling
// (the processing class's filter 10).
TIEBitmap Resampled(TIEBitmap& src, int width, int height) {
  TIEBitmap out(width, height, ie24RGB);
  ResampleArea(View(src), View(out), false);
  return out;
}

// Reads a picture as 24 bits; on failure returns false with the reader's reason.
bool LoadPicture(const std::string& path, TIEBitmap& out, std::string& reason) {
  try {
    // Loading into a local bitmap leaves out untouched when the reader throws or the picture turns
    // out empty.
    TIEBitmap b;
    TImageEnIO io(&b);
    io.LoadFromFile(path);
    if (b.IsEmpty()) {
      reason = "Empty picture: " + path;
      return false;
    }
    if (b.PixelFormat() != ie24RGB) b.SetPixelFormat(ie24RGB);
    out = std::move(b);
    return true;
  } catch (const std::exception& e) {
    reason = e.what();
    return false;
  }
}

}  // namespace

void RaiseFrame(TBitmap32& bitmap, int step, int strength, double widthPercent) {
  const int W = bitmap.Width(), H = bitmap.Height();
  if (W <= 0) return;
  const int n = SafeRound(double(W) / 100.0 * widthPercent);
  // With W = 1000, strength 70, step 1 and 2 percent, n is 20 and f is 2.4 * 1.4 = 3.36, so frame
  // 0 gets 67 and frame 10 gets 34. A larger step can cross zero: step 2 gives frame 15 the factor
  // 20 - 30 = -10, a negative contrast.
  const double f = (2400.0 / W) * (strength / 50.0);
  for (int c = 0; c < n; ++c)
    bitmap.RaiseRectTS(c, c, W - c, H - c, SafeRound((n - double(step) * c) * f));
}

void TAIEffects::ResizeBitmap(TBitmap32& bitmap, int newWidth, int newHeight,
                              const std::string& resampler) const {
  const int W0 = bitmap.Width(), H0 = bitmap.Height();
  if (newWidth == W0 && newHeight == H0) return;
  if (bitmap.Empty()) return;
  const double r = double(W0) / double(H0);
  if (newWidth == -1) newWidth = SafeRound(newHeight * r);
  if (newHeight == -1) newHeight = SafeRound(newWidth / r);
  // Catches -1 for both sides as well: newWidth then becomes the rounded negative ratio, which is
  // never positive.
  if (newWidth <= 0 || newHeight <= 0) return;

  InstallResampler(bitmap, resampler);
  TBitmap32 resized(newWidth, newHeight);
  bitmap.DrawTo(resized, TRect{0, 0, newWidth, newHeight});
  bitmap.SetSize(newWidth, newHeight);
  std::copy(resized.Bits(), resized.Bits() + size_t(newWidth) * size_t(newHeight), bitmap.Bits());
}

void TAIEffects::Tunnel(TBitmap32& bitmap, int count, int style) const {
  const int W = bitmap.Width(), H = bitmap.Height();
  if (bitmap.Empty()) return;
  // Copies are drawn from work, not from bitmap, so that no copy contains the ones drawn before
  // it.
  TBitmap32 work(bitmap);

  if (style == 0 || style == 3) {
    // A sunken bevel, deepening inwards, on the copy that is drawn.
    const int m = SafeRound(W * 0.03 / 2);
    // For W = 1000, m is 15 and depth 5, giving contrasts from -10 at b = 1 to -80 at b = 15. A
    // very narrow picture rounds m to 0, and the guard avoids dividing by it.
    if (m > 0) {
      const int depth = SafeRound(70.0 / m);
      for (int b = 1; b <= m; ++b) work.RaiseRectTS(b, b, W - b, H - b, -(depth * b) - 5);
    }
  }
  if (style == 1) {
    RaiseFrame(work, 1, 70, 2.0);
    CopyBitmap32(&bitmap, &work, false);
  }

  if (style == 3) {
    const double k = 0.02;
    for (int i = 1; i <= count; ++i) {
      const int w = SafeRound(W * k * i), h = SafeRound(k * H * i);
      // Recolouring work on the last pass reaches just the innermost copy; before is a snapshot
      // that keeps the source of the correction apart from its target.
      if (i == count) {
        const TBitmap32 before(work);
        HLSCorrect(before, work, 0, 150, 30);
      }
      work.DrawTo(bitmap, TRect{w, h, W - w, H - h});
      // The frame covers the whole bitmap, not the copy's rectangle, so it is applied to the outer
      // edge again on each pass.
      RaiseFrame(bitmap, 2, 5, 2.0);
    }
  } else if (style == 0 || style == 1) {
    const double k = 0.03;
    for (int i = 1; i <= count; ++i) {
      const int w = SafeRound(W * k * i), h = SafeRound(k * H * i);
      work.DrawTo(bitmap, TRect{w, h, W - w, H - h});
    }
  }
}

bool TAIEffects::ScrollOverlay(const TIEBitmap& photo, const TScrollOverlaySettings& settings,
                               int amount, TIEBitmap& output, std::string* message) const {
  auto fail = [message](const std::string& text) {
    if (message) *message = text;
    return false;
  };
  std::error_code ec;
  if (settings.TextureFile.empty() || !std::filesystem::is_regular_file(settings.TextureFile, ec))
    return fail(kScrollNoTextureText);
  if (photo.IsEmpty()) return fail(std::string());
  const int W = photo.Width(), H = photo.Height();
  std::string reason;

  // The paper, turned when asked and brought to the photo's size.
  TIEBitmap texture;
  if (!LoadPicture(settings.TextureFile, texture, reason)) return fail(reason);
  if (settings.RotateTexture) {
    TIEBitmap turned(texture.Height(), texture.Width(), ie24RGB);
    QuarterTurn(View(texture), View(turned), true);
    texture = std::move(turned);
  }
  texture = Resampled(texture, W, H);

  TIEBitmap mask;
  // The mask is loaded even when FadeEdges is off, so an unreadable mask file fails the call
  // either way.
  if (!LoadPicture(settings.FadeMaskFile, mask, reason)) return fail(reason);
  mask = Resampled(mask, W, H);

  // The composite: the margin colour with the photo inset, its alpha taken from the mask's
  // red when the edges fade.
  TBitmap32 layer;
  photo.AssignTo(layer, false);
  if (settings.FadeEdges) {
    ParallelRows(H, W, [&](int first, int last) {
      for (int y = first; y < last; ++y) {
        const TRGB* m = mask.RGBLine(y);
        TColor32* p = layer.ScanLine(y);
        for (int x = 0; x < W; ++x) p[x] = (p[x] & 0x00FFFFFFu) | (TColor32(m[x].r) << 24);
      }
    });
  }
  TBitmap32 composite(W, H);
  composite.Clear(settings.LightMargin ? 0xFFC0C0C0u : 0xFF808080u);
  // The width sets the margin on all four sides: 800 pixels at 5 percent give 40. On a wide, low
  // photo the inset can therefore vanish, and the composite then stays plain margin colour.
  const int b = SafeRound(double(W) * settings.MarginPercent / 100.0);
  layer.SetDrawMode(dmBlend);
  layer.NewResampler<TDraftResampler>();
  const TRect inset{b, b, W - b, H - b};
  if (!inset.IsEmpty()) layer.DrawTo(composite, inset);

  // The paper lightened or darkened around the composite's 180.
  const double x = amount / 100.0;
  const bool mono = settings.OverlayMode == 1;
  ParallelRows(H, W, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const TColor32* v = composite.ScanLine(y);
      TRGB* t = texture.RGBLine(y);
      for (int i = 0; i < W; ++i) {
        const int R = RedComponent(v[i]), G = GreenComponent(v[i]), B = BlueComponent(v[i]);
        int dR, dG, dB;
        // A composite value of 220 with amount 50 shifts the paper by (220 - 180) * 0.5 = 20. The
        // mono branch reads red alone and moves the three channels equally, so the paper's tint
        // changes only where a channel is clamped.
        if (mono) {
          dR = dG = dB = SafeRound((R - 180) * x);
        } else {
          dR = SafeRound(x * (R - 180));
          dG = SafeRound(x * (G - 180));
          dB = SafeRound(x * (B - 180));
        }
        t[i].r = uint8_t(ClampByte(t[i].r + dR));
        t[i].g = uint8_t(ClampByte(t[i].g + dG));
        t[i].b = uint8_t(ClampByte(t[i].b + dB));
      }
    }
  });
  output = std::move(texture);
  return true;
}
