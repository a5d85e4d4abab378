// The one-sided Gaussian kernel of blur32, built apart so that tests can look at it.
#pragma once

namespace pixlode_detail {

constexpr int kBlurKernelTaps = 100;

// Fills k[0..n-1] with the one-sided weights for `sigma` (weight of a sample at distance d
// is k[|d|]; the two-sided sum is 1) and returns n, 1..99. `sigma` must be a positive number.
int BuildBlurKernel(double sigma, double k[kBlurKernelTaps]);

}  // namespace pixlode_detail
