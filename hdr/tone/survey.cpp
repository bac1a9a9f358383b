#include "hdr/tone/survey.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "hdr/format/exponent.h"

namespace {

uint8_t LargestByte(__m128i v) {
    v = _mm_max_epu8(v, _mm_srli_si128(v, 8));
    v = _mm_max_epu8(v, _mm_srli_si128(v, 4));
    v = _mm_max_epu8(v, _mm_srli_si128(v, 2));
    v = _mm_max_epu8(v, _mm_srli_si128(v, 1));
    return uint8_t(_mm_cvtsi128_si32(v));
}

uint8_t SmallestByte(__m128i v) {
    v = _mm_min_epu8(v, _mm_srli_si128(v, 8));
    v = _mm_min_epu8(v, _mm_srli_si128(v, 4));
    v = _mm_min_epu8(v, _mm_srli_si128(v, 2));
    v = _mm_min_epu8(v, _mm_srli_si128(v, 1));
    return uint8_t(_mm_cvtsi128_si32(v));
}

// Marks the exponent bytes of the row's pixels with a mantissa above 0, and the bytes between
// the smallest and largest of each 16 pixels: in a row of widely spread bytes, one store for
// each of the few bytes of a short stretch instead of one for each pixel.
void MarkExponents(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* e,
                   int32_t width, bool* seen) {
    const auto load = [](const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i m = _mm_max_epu8(load(r + x), _mm_max_epu8(load(g + x), load(b + x)));
        const __m128i none = _mm_cmpeq_epi8(m, _mm_setzero_si128());
        const __m128i ve = load(e + x);
        const unsigned high = LargestByte(_mm_andnot_si128(none, ve));
        for (unsigned v = SmallestByte(_mm_or_si128(none, ve)); v <= high; ++v) seen[v] = true;
    }
    for (; x < width; ++x)
        if (r[x] | g[x] | b[x]) seen[e[x]] = true;
}

}  // namespace

void SurveyRow(const RowView& row, ToneSurvey& survey) {
    const float* factors = ExponentFactors();
    bool* seen = survey.seen;
    const uint8_t *r = row.r, *g = row.g, *b = row.b, *e = row.e;
    const int32_t width = row.width;
    // A pixel's largest mantissa m gives its largest value. A pixel with m = 0 is 0 under any
    // exponent byte (the tone table fills mantissa 0 in every row), so only pixels with m > 0
    // count. First loops of byte operations without branches, which the compiler vectorizes:
    // the smallest m, the range of exponent bytes.
    uint8_t low = 255, e_min = 255, e_max = 0;
    uint16_t top = 0;  // the largest (exponent byte, m) pair, as e * 256 + m
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t m = std::max(r[x], std::max(g[x], b[x]));
        const uint8_t none = uint8_t(0 - (m == 0));  // all bits set when m is 0
        low = std::min(low, uint8_t(m | none));
        e_min = std::min(e_min, uint8_t(e[x] | none));
        e_max = std::max(e_max, uint8_t(e[x] & ~none));
        top = std::max(top, uint16_t((e[x] & ~none) << 8 | m));
    }
    // A narrow range of exponent bytes is marked whole, which may mark a few absent bytes: they
    // cost only table rows.
    if (e_max <= e_min + 16) {
        for (unsigned v = e_min; v <= e_max; ++v) seen[v] = true;
    } else {
        MarkExponents(r, g, b, e, width, seen);
    }
    // Writers keep m at 128 or more, so the values of one exponent byte lie in
    // [2^(e-121), 2^(e-120)): the largest value is that of the largest pair.
    if (low >= 128) {
        survey.maximum =
            std::max(survey.maximum, static_cast<float>(top & 0xFF) * factors[top >> 8]);
        return;
    }
    // Otherwise compare the values themselves. They are never negative or NaN, so their bit
    // patterns order like the values, and an integer maximum does not wait on a float one.
    uint32_t maximum = 0;
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t m = std::max(r[x], std::max(g[x], b[x]));
        const float v = static_cast<float>(m) * factors[e[x]];
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        maximum = std::max(maximum, bits);
    }
    float v;
    std::memcpy(&v, &maximum, sizeof v);
    survey.maximum = std::max(survey.maximum, v);
}
