#pragma once

// The automatic white point that lets the brightest pixels clip. A pixel's value is its largest
// red, green or blue value, m * 2^(e - 128) for its largest mantissa m and exponent byte e, so
// one count per (e, m) pair orders the pixels exactly: a histogram of 256 x 256 counts, filled
// row by row in the decoder's first pass and walked from the top once the image is read.

#include <cstdint>
#include <vector>

#include "hdr/format/format.h"

// What the first pass gathers. Only the largest pixels decide the white point: at most `needed`
// of them, however many of the image's pixels turn out to be above 0. So once that many are
// counted at or above a key (e << 8 | m, m >= 128), blocks of pixels all below it are skipped.
struct PeakCounts {
    // pixels is the image's width * height, clip the percentage (above 0). Allocates the
    // bins (256 KiB) only when pixels is above 0, so the decoder's hook costs nothing otherwise.
    PeakCounts(int64_t pixels, double clip);

    std::vector<uint32_t> bins;  // [e << 8 | m]; exact from `floor` up, partial below
    uint64_t positive = 0;       // pixels above 0, every one
    uint64_t needed = 0;         // the most pixels that can lie above the white point, plus one
    uint32_t floor = 0;          // blocks whose keys all lie below it go uncounted
    uint32_t highest = 0;        // the largest key counted
    uint32_t rows = 0;
};

// True when clip decides the white point: upper is not above 0 (NaN included) and clip is.
bool ClipApplies(double upper, double clip);

// Adds a decoded row to counts.
void CountRowPeaks(const RowView& row, PeakCounts& counts);

// Adds band, the counts of other rows of the same image (made with the same pixels, above 0, and
// clip), to
// total, as if one PeakCounts had counted the rows of both. Each holds exact counts from its own
// floor up, and at least `needed` pixels at or above it once raised; the higher floor keeps
// both, so total takes it and the sum of the bins from it up (below it, total's stay partial).
// ClipWhitePoint of the total is then that of the rows counted as one, since the white point
// lies among the `needed` largest pixels, all at or above the higher floor.
void MergePeakCounts(const PeakCounts& band, PeakCounts& total);

// k of that rule for n pixels above 0 (n above 0): floor((double)n * clip / 100.0), limited to
// n - 1 (NaN and infinity included), 0 below 0: how many pixels lie above the white point.
uint64_t ClipPixelsAbove(uint64_t n, double clip);

// The white point that lets clip percent of the N pixels above 0 clip: with
// k = floor((double)N * clip / 100.0), the (k + 1)-th largest pixel value, or the smallest when
// k >= N (clip of 100 or more), as the decoder computes it in float (+inf beyond float).
// 0 when no pixel is above 0.
float ClipWhitePoint(const PeakCounts& counts, double clip);
