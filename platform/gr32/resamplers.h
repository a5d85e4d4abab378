// Resamplers: how a bitmap is sampled when it is drawn stretched (TBitmap32::DrawTo to a
// rectangle) or through a transformation (Transform). A bitmap owns one resampler; a fresh
// bitmap has a TNearestResampler.
//
// The classes only describe the method. The pixel loops live in resample.cpp and are chosen
// once per call from Kind() (and, for kernels, from a table of the kernel built once per call),
// so no virtual function runs per pixel.
//
// Coordinates: pixel i covers [i, i + 1) and has its centre at i + 0.5. A stretch of a source
// span of sw pixels onto dw destination pixels maps destination pixel d to the source point
// u = (d + 0.5) * sw / dw (pixel-cover coordinates). Samples that reach past the source's
// edge repeat its edge pixels. Colours are interpolated as straight (non-premultiplied)
// ARGB, each of the four channels alike; results are limited to 0..255.
//
//   TNearestResampler  the pixel that covers u: floor(u).
//   TLinearResampler   bilinear between the two pixel centres around u, weights in 1/256.
//   TDraftResampler    per axis: when the destination span is smaller than the source span,
//                      the box average of the source pixels floor(d * sw / dw) ..
//                      floor((d + 1) * sw / dw) - 1 (at least one pixel); otherwise
//                      bilinear as TLinearResampler. Through a transformation: bilinear.
//   TKernelResampler   separable filter with its kernel k of half-width w. Enlarging, the
//                      taps are the pixels within w of u, each weighted k(distance); shrinking
//                      by a factor f < 1, the kernel is widened to w / f and weighted k(distance
//                      * f). Weights are normalised to sum 1 and the sum rounded (halves up).
//                      Through a transformation the kernel is never widened and the sample
//                      position is taken in 1/256 pixel steps (weights in 1/1024 for kernels
//                      of half-width 2).
#pragma once

#include <memory>

class TCustomKernel {
public:
  virtual ~TCustomKernel() = default;
  // The kernel value at distance x (in source pixels).
  virtual double Filter(double x) const = 0;
  // The half-width outside which Filter is 0.
  virtual double GetWidth() const = 0;
  virtual std::unique_ptr<TCustomKernel> Clone() const = 0;
};

// Box: 1 for |x| <= 0.5, else 0 (half-width 0.5).
class TBoxKernel : public TCustomKernel {
public:
  double Filter(double x) const override;
  double GetWidth() const override { return 0.5; }
  std::unique_ptr<TCustomKernel> Clone() const override { return std::make_unique<TBoxKernel>(*this); }
};

// Cubic convolution (Keys) with a = Coeff (-0.5 by default), half-width 2:
//   |x| <= 1: (a + 2)|x|^3 - (a + 3)|x|^2 + 1;  1 < |x| < 2: a|x|^3 - 5a|x|^2 + 8a|x| - 4a.
class TCubicKernel : public TCustomKernel {
public:
  double Coeff = -0.5;
  double Filter(double x) const override;
  double GetWidth() const override { return 2.0; }
  std::unique_ptr<TCustomKernel> Clone() const override { return std::make_unique<TCubicKernel>(*this); }
};

// Cubic B-spline, half-width 2 (smooth, never negative, slightly blurring):
//   |x| < 1: (3|x|^3 - 6|x|^2 + 4) / 6;  1 <= |x| < 2: (2 - |x|)^3 / 6.
class TSplineKernel : public TCustomKernel {
public:
  double Filter(double x) const override;
  double GetWidth() const override { return 2.0; }
  std::unique_ptr<TCustomKernel> Clone() const override { return std::make_unique<TSplineKernel>(*this); }
};

enum class TResamplerKind { Nearest, Linear, Draft, Kernel };

class TCustomResampler {
public:
  virtual ~TCustomResampler() = default;
  virtual TResamplerKind Kind() const = 0;
  virtual std::unique_ptr<TCustomResampler> Clone() const = 0;
};

class TNearestResampler : public TCustomResampler {
public:
  TResamplerKind Kind() const override { return TResamplerKind::Nearest; }
  std::unique_ptr<TCustomResampler> Clone() const override { return std::make_unique<TNearestResampler>(); }
};

class TLinearResampler : public TCustomResampler {
public:
  TResamplerKind Kind() const override { return TResamplerKind::Linear; }
  std::unique_ptr<TCustomResampler> Clone() const override { return std::make_unique<TLinearResampler>(); }
};

class TDraftResampler : public TCustomResampler {
public:
  TResamplerKind Kind() const override { return TResamplerKind::Draft; }
  std::unique_ptr<TCustomResampler> Clone() const override { return std::make_unique<TDraftResampler>(); }
};

// Owns its kernel; a new one has a TBoxKernel until a kernel is set.
class TKernelResampler : public TCustomResampler {
public:
  TKernelResampler() : FKernel(std::make_unique<TBoxKernel>()) {}
  explicit TKernelResampler(std::unique_ptr<TCustomKernel> kernel) { SetKernel(std::move(kernel)); }
  TResamplerKind Kind() const override { return TResamplerKind::Kernel; }
  std::unique_ptr<TCustomResampler> Clone() const override {
    return std::make_unique<TKernelResampler>(FKernel->Clone());
  }
  const TCustomKernel& Kernel() const { return *FKernel; }
  void SetKernel(std::unique_ptr<TCustomKernel> kernel) {
    FKernel = kernel ? std::move(kernel) : std::make_unique<TBoxKernel>();
  }

private:
  std::unique_ptr<TCustomKernel> FKernel;
};
