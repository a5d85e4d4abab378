// Neighbourhood filters: Gaussian blur, sharpening against the local mean, the
// noise-removing median filter, the Sobel edge image, 3 x 3 convolution with its presets
// and the radial wave. Plain functions over the row views of resample.h; the TImageEnProc
// operations wrap them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "imageops/resample.h"

// ---- Blur: separable Gaussian with 16.16 fixed-point weights, half-width at most 100.
struct TBlurKernel {
  static constexpr int kMaxHalf = 100;
  int Half = 1;                                // n
  std::array<int32_t, 2 * kMaxHalf + 1> W{};   // W[kMaxHalf + i] = weight of offset i
  int32_t At(int i) const { return W[size_t(kMaxHalf + i)]; }
};
// The kernel for sigma > 0 (finite or infinite); Half is the largest offset whose weight
// is not 0, at least 1.
TBlurKernel MakeBlurKernel(double sigma);
// Blurs rows, then columns, of a 1- or 3-channel picture in place. Positions beyond an edge
// read the edge pixel.
void BlurPlane(const TPixView& img, const TBlurKernel& k, TProgress* progress = nullptr);

// ---- Sharpen (intensity / 10 against the mean of the neighbourhood / 2 window without
// the pixel's own row and column). src and dst are 3-channel pictures of one size.
void SharpenInto(const TPixView& src, const TPixView& dst, int intensity, int neighbourhood,
                 TProgress* progress = nullptr);

// ---- Median filter.
struct TMedianRanks {
  int N = 0, Lower = 0, Median = 0, Upper = 0;
};
TMedianRanks MedianRanks(int w, int h, int threshold, int mode);
// src and dst are 3-channel pictures of one size; dst receives the whole result.
void MedianFilterInto(const TPixView& src, const TPixView& dst, int w, int h, int offset, int scale, int sharpness,
                      int threshold, int mode, TProgress* progress = nullptr);

// ---- Sobel: grey (1-channel) source into a 1-channel result of the same size.
void SobelInto(const TPixView& grey, const TPixView& dst, TProgress* progress = nullptr);
// Grey level of a 24-bit pixel for Sobel: (21 R + 71 G + 8 B) / 100.
inline uint8_t SobelGrey(uint8_t b, uint8_t g, uint8_t r) { return uint8_t((21 * r + 71 * g + 8 * b) / 100); }

// ---- 3 x 3 convolution.
struct TGraphFilter {
  int32_t Values[3][3] = {};  // rows top to bottom, left to right
  int32_t Divisor = 0;
};
constexpr int kFilterPresetCount = 9;
const TGraphFilter& FilterPreset(int n);
const std::string& FilterPresetName(int n);
// Convolves the whole of src (3 channels) into dst.
void ApplyFilterInto(const TPixView& src, const TPixView& dst, const TGraphFilter& f, TProgress* progress = nullptr);

// ---- Wave (amplitude, wavelength, phase in degrees, reflective) from src into dst.
void WaveInto(const TPixView& src, const TPixView& dst, int amplitude, int wavelength, int phase, bool reflective,
              TProgress* progress = nullptr);
