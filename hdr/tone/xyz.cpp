#include "hdr/tone/xyz.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "hdr/format/exponent.h"
#include "hdr/tone/xyz_fours.h"

namespace {

// The largest of (exponent byte, largest mantissa) over the first count - count % 16 pixels, as
// e << 8 | mantissa, 0 for none.
uint32_t LargestKeySixteens(const RowView& row, int32_t count) {
    // Keys compared as signed 16-bit words, their top bit flipped to keep their order.
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    __m128i largest = _mm_set1_epi16(static_cast<int16_t>(0x8000));
    for (int32_t x = 0; x + 16 <= count; x += 16) {
        const auto load = [x](const uint8_t* p) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
        };
        const __m128i m = _mm_max_epu8(load(row.r), _mm_max_epu8(load(row.g), load(row.b)));
        const __m128i e = _mm_xor_si128(load(row.e), flip);
        largest =
            _mm_max_epi16(largest, _mm_max_epi16(_mm_unpacklo_epi8(m, e), _mm_unpackhi_epi8(m, e)));
    }
    int16_t lanes[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), largest);
    return uint32_t{static_cast<uint16_t>(*std::max_element(lanes, lanes + 8))} ^ 0x8000u;
}

// Bounds of each component (X, Y, Z) over some pixels: none lies outside [low, high].
struct ComponentRanges {
    float low[3], high[3];
};

// The largest value ConvertedValue takes under m within ranges: at the corner that m favours.
float RangeBound(const XyzRow& m, const ComponentRanges& ranges) {
    const double coefficients[3] = {m.x, m.y, m.z};
    float corner[3];
    for (int c = 0; c < 3; ++c) corner[c] = coefficients[c] > 0 ? ranges.high[c] : ranges.low[c];
    return ConvertedValue(m, corner[0], corner[1], corner[2]);
}

// The largest converted value under any of the three rows within ranges.
float RangesBound(const ComponentRanges& ranges) {
    return std::max(RangeBound(kXyzToRed, ranges),
                    std::max(RangeBound(kXyzToGreen, ranges), RangeBound(kXyzToBlue, ranges)));
}

// Every component of row's pixels within [0, max(M, 128) * 2^(E - 128)], from its largest
// exponent byte E and the largest mantissa M among the pixels that have it (a pixel with a
// smaller byte has components below 255 * 2^(E - 129)). Sets e_top to E.
ComponentRanges CoarseRanges(const RowView& row, uint32_t& e_top) {
    uint32_t key = LargestKeySixteens(row, row.width);
    for (int32_t x = row.width - row.width % 16; x < row.width; ++x) {
        const uint32_t m = std::max(row.r[x], std::max(row.g[x], row.b[x]));
        key = std::max(key, uint32_t{row.e[x]} << 8 | m);
    }
    e_top = key >> 8;
    const float high = static_cast<float>(std::max(key & 0xFFu, 128u)) * ExponentFactors()[e_top];
    return {{0.0f, 0.0f, 0.0f}, {high, high, high}};
}

// Each component's smallest and largest over row's pixels, whose exponent bytes lie below
// kOverflowByte (each component exact in float). Four at a time in SSE2: an exponent byte of 0
// or 1 makes a subnormal factor, which takes 2^-126 in high and gives 0 in low.
ComponentRanges FineRanges(const RowView& row) {
    const __m128i two = _mm_set1_epi32(2);
    __m128 low[3], high[3];
    for (int c = 0; c < 3; ++c) {
        low[c] = _mm_set1_ps(std::numeric_limits<float>::infinity());
        high[c] = _mm_setzero_ps();
    }
    for (int32_t x = 0; x + 4 <= row.width; x += 4) {
        const __m128i e = FourBytes(row.e + x);
        const __m128i normal = _mm_cmpgt_epi32(e, _mm_set1_epi32(1));
        const __m128i e_clamped =
            _mm_or_si128(_mm_and_si128(normal, e), _mm_andnot_si128(normal, two));
        // 2^(e - 128) as a float: its exponent field e - 128 + 127.
        const __m128 factor =
            _mm_castsi128_ps(_mm_slli_epi32(_mm_sub_epi32(e_clamped, _mm_set1_epi32(1)), 23));
        for (int c = 0; c < 3; ++c) {
            const __m128 v = _mm_mul_ps(_mm_cvtepi32_ps(FourBytes(row.Plane(c) + x)), factor);
            high[c] = _mm_max_ps(high[c], v);
            low[c] = _mm_min_ps(low[c], _mm_and_ps(_mm_castsi128_ps(normal), v));
        }
    }
    ComponentRanges ranges;
    for (int c = 0; c < 3; ++c) {
        float lows[4], highs[4];
        _mm_storeu_ps(lows, low[c]);
        _mm_storeu_ps(highs, high[c]);
        ranges.low[c] = *std::min_element(lows, lows + 4);
        ranges.high[c] = *std::max_element(highs, highs + 4);
    }
    const float* factors = ExponentFactors();
    for (int32_t x = row.width - row.width % 4; x < row.width; ++x) {
        for (int c = 0; c < 3; ++c) {
            const float v = static_cast<float>(row.Plane(c)[x]) * factors[row.e[x]];
            ranges.low[c] = std::min(ranges.low[c], v);
            ranges.high[c] = std::max(ranges.high[c], v);
        }
    }
    return ranges;
}

}  // namespace

bool MayExceed(const RowView& row, float largest) {
    if (row.width <= 0) return false;
    uint32_t e_top;
    const ComponentRanges coarse = CoarseRanges(row, e_top);
    if (e_top >= kOverflowByte) return true;
    return RangesBound(coarse) > largest && RangesBound(FineRanges(row)) > largest;
}

float ConvertXyzRow(const RowView& row, float* values, XyzLanes lanes) {
    const uint8_t *r = row.r, *g = row.g, *b = row.b, *e = row.e;
    const int32_t width = row.width;
    float* red = values;
    float* green = values + width;
    float* blue = values + int64_t{2} * width;
    float top = lanes == XyzLanes::kAvx2 ? ConvertFoursAvx2(row, width, red, green, blue)
                                         : ConvertFoursSse2(row, width, red, green, blue);
    const float* factors = ExponentFactors();
    for (int32_t x = width - width % 4; x < width; ++x) {
        const float f = factors[e[x]];
        const float cx = static_cast<float>(r[x]) * f;
        const float cy = static_cast<float>(g[x]) * f;
        const float cz = static_cast<float>(b[x]) * f;
        red[x] = ConvertedValue(kXyzToRed, cx, cy, cz);
        green[x] = ConvertedValue(kXyzToGreen, cx, cy, cz);
        blue[x] = ConvertedValue(kXyzToBlue, cx, cy, cz);
        top = std::max(top, std::max(red[x], std::max(green[x], blue[x])));
    }
    return top;
}
