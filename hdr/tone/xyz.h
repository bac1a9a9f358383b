#pragma once

// XYZE pixels (FORMAT=32-bit_rle_xyze) shown as Radiance's own converters show them: each
// pixel's decoded X, Y and Z (on the decoder's scale, mantissa * ExponentFactor(e) in float)
// become red, green and blue under Radiance's standard primaries (R 0.640/0.330,
// G 0.290/0.600, B 0.150/0.060, white 1/3, 1/3). Those converted values then take the white
// point and the channel rule exactly as an RGBE file's values do.

#include <cstdint>

#include "hdr/format/format.h"

// The rows of the XYZ-to-RGB matrix: the doubles nearest the exact inverse of the primaries'
// RGB-to-XYZ matrix.
struct XyzRow {
    double x, y, z;
};
constexpr XyzRow kXyzToRed = {0x1.485c2bd669190p+1, -0x1.2ab6a80b3d8a9p+0, -0x1.9806be86529dfp-2};
constexpr XyzRow kXyzToGreen = {-0x1.05a8e19443831p+0, 0x1.fa70fde0ab686p+0, 0x1.66fc76730355dp-5};
constexpr XyzRow kXyzToBlue = {0x1.3212304b436c6p-4, -0x1.01fc722642461p-2, 0x1.2d5df984dc5acp+0};

// One converted value: (m.x * x + m.y * y) + m.z * z in double, each product and sum rounded
// on its own (the build never fuses them), rounded to float; a result that is negative or NaN
// (infinity minus infinity) gives 0, +inf stays. Never negative nor NaN.
inline float ConvertedValue(const XyzRow& m, float x, float y, float z) {
    const double sum = m.x * static_cast<double>(x) + m.y * static_cast<double>(y);
    const float v = static_cast<float>(sum + m.z * static_cast<double>(z));
    return v > 0.0f ? v : 0.0f;
}

// Whether some pixel of row may have a ConvertedValue above largest, weighed from their bytes
// alone, without converting them: false only when none has. ConvertedValue never decreases as a
// component with a coefficient above 0 grows nor as one below 0 shrinks, so no pixel's red,
// green or blue lies above its value at the corner of the components' ranges that each row of
// the matrix favours: first the loose ranges of the largest exponent byte, then, when those
// allow more than largest, each component's own. True where a component may overflow float
// (an exponent byte of 249 or more); false for a row without pixels.
bool MayExceed(const RowView& row, float largest);

// The lanes a row's conversion runs in, each giving the same values: kSse2, two doubles at a
// time (every processor the module runs on); kAvx2, four, only where the processor has AVX2
// (hdr/path/lookup_path.h chooses).
enum class XyzLanes { kSse2, kAvx2 };

// Converts a decoded XYZE row to its values in lanes: red at values[0, width), green at
// values[width, 2 * width), blue at values[2 * width, 3 * width), for row.width pixels, each
// ConvertedValue. Returns the largest of them, 0 for none. The caller owns both; values holds
// 3 * row.width floats.
float ConvertXyzRow(const RowView& row, float* values, XyzLanes lanes);
