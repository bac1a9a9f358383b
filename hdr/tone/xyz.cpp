#include "hdr/tone/xyz.h"

#include <algorithm>
#include <cstring>

#include "hdr/format/exponent.h"

void ConvertXyzRow(const RowView& row, float* values) {
    const float* factors = ExponentFactors();
    const int32_t width = row.width;
    float* red = values;
    float* green = values + width;
    float* blue = values + int64_t{2} * width;
    for (int32_t i = 0; i < width; ++i) {
        const float f = factors[row.e[i]];
        const float x = static_cast<float>(row.r[i]) * f;
        const float y = static_cast<float>(row.g[i]) * f;
        const float z = static_cast<float>(row.b[i]) * f;
        red[i] = ConvertedValue(kXyzToRed, x, y, z);
        green[i] = ConvertedValue(kXyzToGreen, x, y, z);
        blue[i] = ConvertedValue(kXyzToBlue, x, y, z);
    }
}

float LargestValue(const float* values, int64_t count) {
    // Never negative nor NaN: their bit patterns order like the values, and an integer maximum
    // does not wait on a float one.
    uint32_t largest = 0;
    for (int64_t i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, values + i, sizeof bits);
        largest = std::max(largest, bits);
    }
    float v;
    std::memcpy(&v, &largest, sizeof v);
    return v;
}
