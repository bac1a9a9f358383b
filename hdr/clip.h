#pragma once

// The automatic white point that lets the brightest pixels clip. A pixel's value is its largest
// red, green or blue value, m * 2^(e - 128) for its largest mantissa m and exponent byte e, so
// one count per (e, m) pair orders every pixel exactly: a histogram of 256 x 256 counts.

#include <cstdint>

constexpr int kPeakBins = 256 * 256;  // histogram[e * 256 + m]

// True when clip decides the white point: upper is not above 0 (NaN included) and clip is.
bool ClipApplies(double upper, double clip);

// Counts each pixel of a decoded row (planes R, G, B, E of width bytes) at its exponent byte
// and largest mantissa. Black pixels land at mantissa 0, which ClipWhitePoint ignores.
void CountRowPeaks(const uint8_t* row, int32_t width, uint32_t* histogram);

// The white point that lets clip percent of the N pixels above 0 clip: with
// k = floor((double)N * clip / 100.0), the (k + 1)-th largest pixel value, or the smallest when
// k >= N (clip of 100 or more, or NaN), as the decoder computes it in float (+inf beyond float).
// 0 when no pixel is above 0.
float ClipWhitePoint(const uint32_t* histogram, double clip);
