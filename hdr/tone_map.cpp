#include "hdr/tone_map.h"

#include <cmath>

float WhiteScale(float maximum, double upper) {
    if (upper > 0.0) return static_cast<float>(1.0 / upper);
    const double d = maximum > 0.0f ? 1.0 / static_cast<double>(maximum) : 0.0;
    return static_cast<float>(d);
}

uint8_t ChannelByte(float value, float scale, float exponent) {
    const float v = value * scale;
    const float c = 1.0f < v ? 1.0f : v;
    const float q =
        static_cast<float>(std::pow(static_cast<double>(c), static_cast<double>(exponent)));
    const double t = static_cast<double>(q) * 255.0;
    // Converting NaN, infinity or anything from 2^31 up to int is undefined: decide here.
    if (std::isnan(t)) return 0;
    if (t >= 255.0) return 255;
    return static_cast<uint8_t>(static_cast<int32_t>(t));
}

void BuildToneTable(const bool* seen, const float* factors, float scale, float exponent,
                    uint8_t* table) {
    // Mantissa 0 is 0 under every exponent byte: rows unmarked still get their first entry.
    const uint8_t zero = ChannelByte(0.0f, scale, exponent);
    for (int e = 0; e < 256; ++e) {
        table[e * 256] = zero;
        if (!seen[e]) continue;
        uint8_t* row = table + e * 256;
        for (int m = 0; m < 256; ++m) {
            const float value = static_cast<float>(m) * factors[e];
            row[m] = ChannelByte(value, scale, exponent);
            // scale is 0 or more, so once value * scale passes 1 every larger mantissa is
            // clamped to 1 as well and gives the same byte: no further pow needed.
            if (1.0f < value * scale) {
                for (int rest = m + 1; rest < 256; ++rest) row[rest] = row[m];
                break;
            }
        }
    }
}

void ToneMapRow(const uint8_t* row, int32_t width, const uint8_t* table, uint32_t* out) {
    const uint8_t* r = row;
    const uint8_t* g = row + width;
    const uint8_t* b = row + int64_t{2} * width;
    const uint8_t* e = row + int64_t{3} * width;
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t* t = table + e[x] * 256;
        out[x] = PackBgra(t[r[x]], t[g[x]], t[b[x]]);
    }
}
