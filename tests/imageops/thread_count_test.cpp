// The pixel operations give the same bytes on 1, 2 and 8 threads. The picture is just big
// enough for the work to be split (small pictures stay on one thread), with sides that are
// not multiples of any block or strip width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "imageops/gaussian_blur.h"
#include "imageops/geometry.h"
#include "imageops/montage_filters.h"
#include "imageops/auto_levels.h"
#include "imageops/direct_filters.h"
#include "imageops/edit_adjust.h"
#include "imageops/neighbourhood.h"
#include "imageops/pixel_filters.h"
#include "imageops/proc_pixels.h"
#include "imageops/resample.h"
#include "imageops/shadows_fills.h"
#include "pixlode/pixlode.h"
#include "platform/gr32/resamplers.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/parallel.h"
#include "tests/imageops/thread_picture.h"

namespace {

// The sides are 643 and 421. The header asserts at compile time that their product, 270703,
// exceeds kParallelMinWork, so a smaller picture fails to build instead of quietly testing one
// thread only.
constexpr int kW = kThreadPictureW, kH = kThreadPictureH;

// The fixed seed makes every call return the same picture, which lets runs at different thread
// counts be compared. Alpha is noise with its low four bits set, so it is never below 15.
TBitmap32 Picture32() { return ThreadTestPicture(1234, false); }

std::vector<uint8_t> Bytes(const TBitmap32& b) {
  std::vector<uint8_t> out(size_t(b.Width()) * size_t(b.Height()) * 4);
  // An empty bitmap skips the copy, because memcpy must not be given a null pointer even for zero
  // bytes.
  if (!out.empty()) std::memcpy(out.data(), b.Bits(), out.size());
  return out;
}

TPixBuf Picture24() {
  const TBitmap32 b = Picture32();
  TPixBuf out(kW, kH, 3);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint32_t p = b.ScanLine(y)[x];
      uint8_t* d = out.Row(y) + x * 3;
      // The low byte of a pixel is blue, so the three channels lie in the order blue, green, red.
      // Alpha is dropped.
      d[0] = uint8_t(p);
      d[1] = uint8_t(p >> 8);
      d[2] = uint8_t(p >> 16);
    }
  return out;
}

std::vector<uint8_t> Bytes(const TPixBuf& b) {
  // The whole picture is read in one run from its first row, which relies on the rows lying back
  // to back. Padding between them would enter the result and push the last pixels out of it.
  const uint8_t* p = b.Row(0);
  return std::vector<uint8_t>(p, p + size_t(b.Width()) * size_t(b.Height()) * size_t(b.Channels()));
}

// One operation from a fresh copy of the test picture: its result bytes, and the progress
// values it reported.
struct TOp {
  // Shown with every failure through SCOPED_TRACE, which is how a failing entry is found in its
  // table.
  std::string name;
  // Called once per thread count, so it must build its own input each time. An operation that
  // works in place would otherwise start from the result of the run before.
  std::function<std::vector<uint8_t>(TProgress& progress)> run;
  // Checked both ways on the one-thread run: an operation marked true must report at least once,
  // and one marked false must not report at all.
  bool reports = true;  // whether the operation reports progress
};

// An operation from src into dst on a 3-channel copy of the test picture.
template <class F> std::vector<uint8_t> Into24(F f, TProgress& progress) {
  const TPixBuf src = Picture24();
  TPixBuf dst(kW, kH, 3);
  f(src.View(), dst.View(), progress);
  return Bytes(dst);
}

std::vector<uint8_t> Rotated(double degrees, bool antialias, TProgress& progress) {
  const TPixBuf src = Picture24();
  const TShearSizes z = ShearSizes(kW, kH, degrees);
  // The turned picture needs a canvas of another size. ShearSizes and ShearRotate must get the
  // same angle, or the canvas would not belong to the rotation drawn on it.
  TPixBuf dst(z.Wo, z.Ho, 3);
  const uint8_t bg[3] = {10, 200, 30};
  ShearRotate(src.View(), dst.View(), degrees, antialias, bg, &progress);
  return Bytes(dst);
}

// A colour operation on the rows of a 3-channel copy, with its progress.
template <class F> std::vector<uint8_t> OnRows(F f, TProgress& progress) {
  TPixBuf b = Picture24();
  const TPixView v = b.View();
  // Holds only the pointer, sizes and stride of the buffer, so what the operation writes lands in
  // `b`, and `b` must outlive it.
  const TRgbRows rows{v.Bits, v.Width, v.Height, v.Stride};
  // The region's numbers are 3, 5, 641 and 420, so its bounds are not simply those of the picture.
  // The lambda turns the TProgress object into the plain callback that the row functions take.
  f(rows, TRegion{3, 5, kW - 2, kH - 1}, [&](int percent) { progress(percent); });
  return Bytes(b);
}

std::vector<uint8_t> Resized(TResampleFilter filter, int w, int h, TProgress& progress) {
  const TPixBuf src = Picture24();
  TPixBuf dst(w, h, 3);
  // Three separate implementations are chosen here: fast linear has its own, bilinear and bicubic
  // share the area one and differ by a flag, and the other filters go through ResampleFiltered.
  // The table in Resampling() reaches all three.
  if (filter == rfFastLinear) ResampleFastLinear(src.View(), dst.View(), &progress);
  else if (filter == rfBilinear || filter == rfBicubic) ResampleArea(src.View(), dst.View(), filter == rfBicubic, &progress);
  else ResampleFiltered(src.View(), dst.View(), filter, &progress);
  return Bytes(dst);
}

template <class F> std::vector<uint8_t> On32(F f) {
  TBitmap32 b = Picture32();
  // Only `b` is read afterwards, so an operation that writes to another bitmap has to assign its
  // result back to `b`.
  f(b);
  return Bytes(b);
}

std::vector<TOp> Blurs() {
  return {
      {"GaussianBlur32 2", [](TProgress&) { return On32([](TBitmap32& b) { GaussianBlur32(b, 2); }); }, false},
      {"GaussianBlur32 10", [](TProgress&) { return On32([](TBitmap32& b) { GaussianBlur32(b, 10); }); }, false},
      {"GaussianBlur32Single 3", [](TProgress&) { return On32([](TBitmap32& b) { GaussianBlur32Single(b, 3); }); }, false},
      {"blur32 (library) 2.5",
       [](TProgress&) { return On32([](TBitmap32& b) { blur32(b.Bits(), uint32_t(kW), uint32_t(kH), 2.5); }); }, false},
      {"adjust_sh (library)",
       [](TProgress&) {
         return On32([](TBitmap32& b) {
           TBitmap32 blurred;
           blurred.Assign(b);
           blur32(blurred.Bits(), uint32_t(kW), uint32_t(kH), 6);
           // The values fill the record in declaration order, which starts with Highlights. The 40
           // is therefore the highlights value here, while the case that names its fields gives 40
           // to Shadows.
           TShadowHighlightParams p{40, 30, 50, 60, 70, 20, 6};
           // The second picture is input and output at once: it goes in as the blurred
           // neighbourhood and comes out as the result. That is why it is assigned to `b`
           // afterwards.
           adjust_sh(b.Bits(), blurred.Bits(), kW, kH, &p);
           b.Assign(blurred);
         });
       },
       false},
      {"blur32 (library) 2.5",
       [](TProgress&) { return On32([](TBitmap32& b) { blur32(b.Bits(), uint32_t(kW), uint32_t(kH), 2.5); }); }, false},
      {"adjust_sh (library)",
       [](TProgress&) {
         return On32([](TBitmap32& b) {
           TBitmap32 blurred;
           blurred.Assign(b);
           blur32(blurred.Bits(), uint32_t(kW), uint32_t(kH), 6);
           // The empty braces set every field to zero, so the five fields not named below stay 0.
           TShadowHighlightParams p{};
           p.Shadows = 40;
           p.Highlights = 30;
           adjust_sh(b.Bits(), blurred.Bits(), kW, kH, &p);
           b.Assign(blurred);
         });
       },
       false},
  };
}

std::vector<TOp> NeighbourhoodFilters() {
  return {
      {"Blur 2.5",
       [](TProgress& pr) {
         TPixBuf b = Picture24();
         // Works in place on one buffer, unlike the filters that go through Into24 and write to a
         // second picture.
         BlurPlane(b.View(), MakeBlurKernel(2.5), &pr);
         return Bytes(b);
       }},
      {"Sharpen",
       [](TProgress& pr) {
         return Into24([](const TPixView& s, const TPixView& d, TProgress& p) { SharpenInto(s, d, 12, 5, &p); }, pr);
       }},
      {"Median 5x5",
       [](TProgress& pr) {
         return Into24([](const TPixView& s, const TPixView& d,
                          TProgress& p) { MedianFilterInto(s, d, 5, 5, 50, 50, 1, 20, 0, &p); },
                       pr);
       }},
      {"Median 3x7 mode 1",
       [](TProgress& pr) {
         return Into24([](const TPixView& s, const TPixView& d,
                          TProgress& p) { MedianFilterInto(s, d, 3, 7, 40, 60, 10, 30, 1, &p); },
                       pr);
       }},
      {"Convolution",
       [](TProgress& pr) {
         return Into24([](const TPixView& s, const TPixView& d, TProgress& p) { ApplyFilterInto(s, d, FilterPreset(3), &p); },
                       pr);
       }},
      {"Sobel",
       [](TProgress& pr) {
         const TPixBuf src = Picture24();
         TPixBuf grey(kW, kH, 1), out(kW, kH, 1);
         // Sobel gets single-channel pictures here. Offset 1 of each pixel is green, so the grey
         // picture is the green channel alone, and the result has one byte per pixel.
         for (int y = 0; y < kH; ++y)
           for (int x = 0; x < kW; ++x) grey.Row(y)[x] = src.Row(y)[x * 3 + 1];
         SobelInto(grey.View(), out.View(), &pr);
         return Bytes(out);
       }},
      {"Rotate 17 degrees, antialiased", [](TProgress& pr) { return Rotated(17, true, pr); }},
      {"Rotate -31 degrees", [](TProgress& pr) { return Rotated(-31, false, pr); }},
  };
}

std::vector<TOp> ColourAndAutomatic() {
  using P = const TProgressFn&;
  return {
      {"Saturation", [](TProgress& pr) {
         return OnRows([](const TRgbRows& r, const TRegion& g, P p) { SaturationRows(r, g, 40, p); }, pr); }},
      {"Tint", [](TProgress& pr) {
         return OnRows([](const TRgbRows& r, const TRegion& g, P p) { TintRows(r, g, 33, p); }, pr); }},
      {"Brightness, contrast, saturation", [](TProgress& pr) {
         return OnRows([](const TRgbRows& r, const TRegion& g, P p) {
           BrightnessContrastSaturationRows(r, g, 10, 20, -30, p); }, pr); }},
      {"Colorize", [](TProgress& pr) {
         return OnRows([](const TRgbRows& r, const TRegion& g, P p) { ColorizeRows(r, g, 200, 60, 1.1, p); }, pr); }},
      {"Histogram equalisation", [](TProgress& pr) {
         // Histogram equalisation takes no region, so the one that OnRows passes is ignored and
         // the whole picture is processed.
         return OnRows([](const TRgbRows& r, const TRegion&, P p) { HistEqualizeRows(r, p); }, pr); }},
      {"Auto levels", [](TProgress&) { return On32([](TBitmap32& b) { TImaBest().AutoLevels(b); }); }, false},
      {"Auto contrast", [](TProgress&) { return On32([](TBitmap32& b) { TImaBest().AutoContrast(b); }); }, false},
      {"HLS", [](TProgress&) { return On32([](TBitmap32& b) { HLSCorrect(b, b, 25, 40, -20); }); }, false},
      {"Unsharp mask in place", [](TProgress&) { return On32([](TBitmap32& b) { UnsharpMask32(b, b, 0, 3.0f); }); },
       false},
      {"Unsharp edges into a copy",
       [](TProgress&) {
         return On32([](TBitmap32& b) {
           TBitmap32 out;
           // The destination comes first. `out` starts without a size and is a different bitmap
           // from the source, which covers the path that is not in place.
           UnsharpMask32(out, b, 1, 0.7f);
           b.Assign(out);
         });
       },
       false},
      {"Convolution 3x3 in place",
       [](TProgress&) {
         // The nine weights are not symmetric, so a mirrored or transposed kernel would give other
         // bytes. Source and result share one bitmap, so neighbours overwritten by another thread
         // would show up as a difference.
         return On32([](TBitmap32& b) { ConvolveBitmap3x3({1, -2, 3, 0, 5, 1, -1, 2, 1}, 7, 9, b); });
       },
       false},
  };
}

std::vector<TOp> Resampling() {
  // The sizes are written out, not computed from kW and kH: 61 % of 643 x 421 is 392.2 x 256.8,
  // hence 392 x 257. If the picture's size changes, these numbers and the percentages in the names
  // must follow.
  return {
      {"Resample Lanczos3 to 61 %", [](TProgress& pr) { return Resized(rfLanczos3, 392, 257, pr); }},
      {"Resample Mitchell to 110 %", [](TProgress& pr) { return Resized(rfMitchell, 707, 463, pr); }},
      {"Resample bicubic (area) to 45 %", [](TProgress& pr) { return Resized(rfBicubic, 289, 189, pr); }},
      {"Resample bilinear (area) to 125 x 80 %", [](TProgress& pr) { return Resized(rfBilinear, 803, 337, pr); }},
      {"Resample bilinear (area) to 170 x 160 %", [](TProgress& pr) { return Resized(rfBilinear, 1093, 674, pr); }},
      {"Resample fast linear to 70 x 130 %", [](TProgress& pr) { return Resized(rfFastLinear, 450, 547, pr); }},
  };
}

// The scroll overlay: a small noisy paper and a graded fade mask, both enlarged to the test
// picture's size, the picture inset with faded edges and laid over the paper.
std::vector<uint8_t> ScrollOverlaid() {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("lumerel_threads_scroll_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir);
  // Writes a picture computed from its coordinates to the folder and returns its path, because the
  // overlay settings take file names, not bitmaps.
  auto save = [&](const char* name, int w, int h, auto colour) {
    TIEBitmap b(w, h, ie24RGB);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.RGBLine(y)[x] = colour(x, y);
    TImageEnIO io(&b);
    const std::string path = (dir / name).string();
    io.SaveToFile(path);
    return path;
  };
  TScrollOverlaySettings s;
  // The casts to a byte wrap, which gives the paper its texture: at x = 96, y = 60 the first
  // channel is 672 + 180 = 852, stored as 84.
  s.TextureFile = save("paper.bmp", 97, 61, [](int x, int y) {
    return MakeRGB(uint8_t(x * 7 + y * 3), uint8_t((x * y) & 0xFF), uint8_t(200 - (x ^ y)));
  });
  s.FadeMaskFile = save("mask.bmp", 41, 29, [](int x, int y) {
    // The distance to the nearest edge times 40: 0 on the border and 240 six pixels in. At seven
    // pixels 280 wraps to 24.
    const uint8_t v = uint8_t(std::min({x, y, 40 - x, 28 - y}) * 40);
    return MakeRGB(v, v, v);
  });
  s.MarginPercent = 5;
  s.FadeEdges = true;
  s.LightMargin = true;
  TIEBitmap photo, out;
  photo.Assign(Picture32(), false);
  const bool ok = TAIEffects().ScrollOverlay(photo, s, 100, out);
  // The files are needed only during the call above. They are removed before the result is
  // checked, so a failed overlay leaves no folder behind.
  std::filesystem::remove_all(dir);
  EXPECT_TRUE(ok);
  std::vector<uint8_t> bytes;
  // Copies exactly three bytes per pixel from each row, so nothing beyond the pixels of a row
  // enters the comparison.
  for (int y = 0; y < out.Height(); ++y) bytes.insert(bytes.end(), out.ScanLine(y), out.ScanLine(y) + size_t(out.Width()) * 3);
  return bytes;
}

// The test picture drawn stretched onto a rectangle of a backdrop that it partly leaves,
// by the resampler `R` and in the given draw mode; then the mask's intensity as alpha.
template <class R, class... Args>
std::vector<uint8_t> Stretched(TDrawMode mode, int w, int h, Args&&... args) {
  TBitmap32 src = Picture32();
  // The arguments are forwarded because the cubic kernel arrives as a unique_ptr, which can be
  // moved but not copied.
  src.NewResampler<R>(std::forward<Args>(args)...);
  src.SetDrawMode(mode);
  TBitmap32 b;
  b.SetSize(w, h);
  b.Clear(0x80336699u);
  // The target starts 7 pixels left of the backdrop and ends 3 below it, so clipping is tested
  // too. Its size is (w - 4) x (h - 2): a backdrop of 523 x 397 gives 519 x 395, a reduction of
  // the 643 x 421 picture.
  src.DrawTo(b, TRect{-7, 5, w - 11, h + 3});
  return Bytes(b);
}

// Drawing one bitmap onto another and transforming one into another, on 32-bit pictures.
std::vector<TOp> DrawingAndTransforming() {
  return {
      {"Stretch, nearest, opaque, enlarged",
       [](TProgress&) { return Stretched<TNearestResampler>(dmOpaque, 811, 533); }, false},
      {"Stretch, draft, blended, enlarged",
       [](TProgress&) { return Stretched<TDraftResampler>(dmBlend, 907, 613); }, false},
      {"Stretch, draft, blended, reduced",
       [](TProgress&) { return Stretched<TDraftResampler>(dmBlend, 523, 397); }, false},
      {"Stretch, cubic kernel, opaque, wider and lower",
       [](TProgress&) { return Stretched<TKernelResampler>(dmOpaque, 1201, 389, std::make_unique<TCubicKernel>()); },
       false},
      {"Conversion to 24 bits with alpha, back to 32 bits, and from grey",
       [](TProgress&) {
         TIEBitmap t;
         t.Assign(Picture32(), true);
         std::vector<uint8_t> out;
         // Colour and alpha are saved before anything else, since the later change to grey
         // converts `t` itself. All stages end up in one byte string, so a difference in any of
         // them fails the entry.
         for (int y = 0; y < kH; ++y) {
           out.insert(out.end(), t.ScanLine(y), t.ScanLine(y) + size_t(kW) * 3);
           out.insert(out.end(), t.AlphaChannel().ScanLine(y), t.AlphaChannel().ScanLine(y) + kW);
         }
         TBitmap32 back;
         t.AssignTo(back, true);
         const std::vector<uint8_t> b32 = Bytes(back);
         out.insert(out.end(), b32.begin(), b32.end());
         t.SetPixelFormat(ie8g);
         t.AssignTo(back, false);
         const std::vector<uint8_t> grey = Bytes(back);
         out.insert(out.end(), grey.begin(), grey.end());
         return out;
       },
       false},
      {"Soft shadow on an enlarged canvas, merged over white",
       [](TProgress& pr) {
         TIEBitmap b;
         b.Assign(Picture32(), false);
         AddSoftShadowBitmap(b, 9, 9, 5.5, true, MakeRGB(20, 0, 60), 70, [&](int percent) { pr(percent); });
         // Works the alpha into the colours. Only colour rows are collected below, so this is how
         // the shadow's alpha gets into the comparison.
         b.MergeAlphaOver(MakeRGB(255, 255, 255));
         std::vector<uint8_t> out;
         // The canvas has grown, so the loop uses the bitmap's own height and width, not kH and
         // kW.
         for (int y = 0; y < b.Height(); ++y) out.insert(out.end(), b.ScanLine(y), b.ScanLine(y) + size_t(b.Width()) * 3);
         return out;
       }},
      {"Intensity to alpha",
       [](TProgress&) {
         TBitmap32 b = Picture32();
         TBitmap32 mask = Picture32();
         // Turned upside down so that the mask differs from the picture it is applied to.
         mask.FlipVert();
         IntensityToAlpha(b, mask);
         return Bytes(b);
       },
       false},
      {"Scroll overlay", [](TProgress&) { return ScrollOverlaid(); }, false},
      {"Free rotation by 17 degrees",
       [](TProgress&) {
         TBitmap32 b = Picture32();
         RotateFree(b, 17, true);
         return Bytes(b);
       },
       false},
      {"Fade with the previous state",
       [](TProgress&) {
         const TBitmap32 previous = Picture32();
         TBitmap32 b;
         b.SetSize(kW, kH);
         b.Clear(0xFF204060u);
         // `previous` is const and `b` receives the result, so the solid colour is the current
         // state and the noisy picture the earlier one.
         FadeWithPrevious(previous, b);
         return Bytes(b);
       },
       false},
  };
}

}  // namespace

// Each operation gives the same bytes and reports the same progress on 1, 2 and 8 threads.
void ExpectSameAtEveryThreadCount(const std::vector<TOp>& ops) {
  const std::vector<uint8_t> original = Bytes(Picture24());
  for (const TOp& op : ops) {
    SCOPED_TRACE(op.name);
    std::vector<uint8_t> first;
    std::vector<int> firstProgress;
    // One thread must come first, because that run stores the bytes and progress that the runs on
    // 2 and 8 threads are compared with.
    for (int threads : {1, 2, 8}) {
      TScopedParallelThreads scope(threads);
      std::vector<int> seen;
      // The callback appends to a plain vector without a lock, so an operation must not report
      // progress from two threads at once.
      TProgress progress([&](int percent) { seen.push_back(percent); });
      const std::vector<uint8_t> bytes = op.run(progress);
      if (threads == 1) {
        first = bytes;
        firstProgress = seen;
        EXPECT_NE(bytes, original) << "the operation changed nothing";
        EXPECT_EQ(seen.empty(), !op.reports) << "progress";
      } else {
        // Compared inside EXPECT_TRUE so that a failure prints the thread count and not the
        // contents of two pictures.
        EXPECT_TRUE(bytes == first) << threads << " threads";
        // The whole sequence must match, including order and repeated values. For operations that
        // do not report, both lists are empty.
        EXPECT_EQ(seen, firstProgress) << threads << " threads";
      }
    }
  }
}

// Building the table runs nothing: its entries hold lambdas, and the loop calls each of them three
// times.
TEST(ThreadCount, GaussianBlurs) { ExpectSameAtEveryThreadCount(Blurs()); }
TEST(ThreadCount, NeighbourhoodFilters) { ExpectSameAtEveryThreadCount(NeighbourhoodFilters()); }
TEST(ThreadCount, Resampling) { ExpectSameAtEveryThreadCount(Resampling()); }
TEST(ThreadCount, ColourAndAutomaticCorrections) { ExpectSameAtEveryThreadCount(ColourAndAutomatic()); }
// This group needs a writable temporary folder, because the scroll overlay saves its paper and
// mask there on every run.
TEST(ThreadCount, DrawingAndTransforming) { ExpectSameAtEveryThreadCount(DrawingAndTransforming()); }
