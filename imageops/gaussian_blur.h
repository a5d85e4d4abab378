// In-place separable Gaussian blurs of 32-bit bitmaps.
//
// GaussianBlur32: double-precision kernel trimmed where its tails stop mattering, sums
// truncated to bytes, alpha set to 255. GaussianBlur32Single: single-precision kernel cut at
// twice the radius, sums rounded (halves to even), alpha set to 255. Only blue, green and
// red are blurred. Both run a row pass over every row, then a column pass over its result;
// edge pixels repeat.
#pragma once

#include "platform/gr32/bitmap32.h"

constexpr int kGaussMaxSize = 100;

// Kernel of GaussianBlur32: weights for the taps -100..100, of which -Size..Size are used.
struct TGaussKernel {
  int Size = 0;
  double Weights[2 * kGaussMaxSize + 1] = {};
  double& operator[](int j) { return Weights[j + kGaussMaxSize]; }
  double operator[](int j) const { return Weights[j + kGaussMaxSize]; }
};

// Kernel of GaussianBlur32Single, in single precision.
struct TGaussKernelSingle {
  int Size = 0;
  float Weights[2 * kGaussMaxSize + 1] = {};
  float& operator[](int j) { return Weights[j + kGaussMaxSize]; }
  float operator[](int j) const { return Weights[j + kGaussMaxSize]; }
};

// Builds the normalised kernel for standard deviation Radius and trims its tails while
// their combined weight stays below DataGranularity / (2 * MaxData). Radius must be > 0.
void MakeGaussianKernel(TGaussKernel& K, double Radius, double MaxData, double DataGranularity);

// Builds the single-precision kernel (sums in extended precision) with Size = trunc(2 *
// Radius), kept within 1..99. Radius must be > 0.
void MakeGaussianKernelSingle(TGaussKernelSingle& K, double Radius);

// Blurs with standard deviation Radius (pixels). Every alpha becomes 255. A Radius that is
// not a positive number leaves the bitmap as it is. Throws std::bad_alloc when the working
// memory cannot be had; the bitmap is then unchanged.
void GaussianBlur32(TBitmap32& Bitmap, double Radius);

// Same role with the single-precision kernel; a Radius of 0 or less (or not a number)
// leaves the bitmap untouched.
void GaussianBlur32Single(TBitmap32& Bitmap, double Radius);
