#pragma once
// An in-place radix-2 FFT, for spectra computed off the render thread (the
// masking noise's period) and for measuring them in tests.
#include <complex>
#include <vector>

// The size must be a power of two. The inverse is unscaled: a forward
// transform followed by an inverse one multiplies by the size.
void Fft(std::vector<std::complex<double>>& a, bool bInverse);
