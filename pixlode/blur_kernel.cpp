// The one-sided Gaussian kernel of blur32.
#include "pixlode/blur_kernel.h"

#include "platform/rtl/portablemath.h"

namespace pixlode_detail {

int BuildBlurKernel(double sigma, double k[kBlurKernelTaps]) {
  double s = 0;
  for (int i = 0; i < kBlurKernelTaps; ++i) {
    const double t = i / sigma;
    k[i] = portable_math::Exp(-t * t * 0.5);  // the same weights on every processor
    s += 2 * k[i];
  }
  s = s - k[0];
  double inv = 1 / s;
  for (int i = 0; i < kBlurKernelTaps; ++i) k[i] *= inv;

  // Drop outer taps while their weight stays below 1/1024; the tap that crosses the
  // threshold goes too.
  const double threshold = 0.5 / (2 * 256);
  int n = kBlurKernelTaps;
  double total = 0;
  while (n > 1) {
    total += 2 * k[n - 1];
    --n;
    if (!(total < threshold)) break;
  }

  s = 0;
  for (int i = 0; i < n; ++i) s += 2 * k[i];
  s = s - k[0];
  inv = 1 / s;
  for (int i = 0; i < n; ++i) k[i] *= inv;
  // A single tap is the identity. k0 * (1 / k0) can come out one unit in the last place
  // below 1, and the truncating passes would then take every channel one level down.
  if (n == 1) k[0] = 1.0;
  return n;
}

}  // namespace pixlode_detail
