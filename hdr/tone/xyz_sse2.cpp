// ConvertXyzRow's SSE2 loop (hdr/tone/xyz_fours.h).
#include <emmintrin.h>

#include <algorithm>

#include "hdr/format/exponent.h"
#include "hdr/tone/xyz.h"
#include "hdr/tone/xyz_fours.h"

namespace {

// Two components as the decoder has them (float), widened to double: m * 2^(e - 128) is exact
// in double, and in float too (subnormals included) unless it reaches 2^128, which takes an
// exponent byte of kOverflowByte (128 * 2^121) or more: there the round trip through float
// makes it +inf.
template <bool kMayOverflow>
inline __m128d Component(__m128i mantissas, __m128d factors) {
    const __m128d exact = _mm_mul_pd(_mm_cvtepi32_pd(mantissas), factors);
    return kMayOverflow ? _mm_cvtps_pd(_mm_cvtpd_ps(exact)) : exact;
}

// ConvertedValue of two pixels, before the clamp: (m.x * x + m.y * y) + m.z * z in double,
// rounded to float, in the low two lanes.
inline __m128 TwoValues(const XyzRow& m, __m128d x, __m128d y, __m128d z) {
    const __m128d sum =
        _mm_add_pd(_mm_mul_pd(_mm_set1_pd(m.x), x), _mm_mul_pd(_mm_set1_pd(m.y), y));
    return _mm_cvtpd_ps(_mm_add_pd(sum, _mm_mul_pd(_mm_set1_pd(m.z), z)));
}

// Four pixels' values of one matrix row from their lower and upper pairs, clamped: MAXPS gives
// its second operand, 0, when the first is NaN, as when it is not above 0.
inline __m128 FourValues(const XyzRow& m, const __m128d (&low)[3], const __m128d (&high)[3]) {
    const __m128 v = _mm_movelh_ps(TwoValues(m, low[0], low[1], low[2]),
                                   TwoValues(m, high[0], high[1], high[2]));
    return _mm_max_ps(v, _mm_setzero_ps());
}

// Four pixels from x on, their values stored at x in red, green and blue; returns the largest
// of each lane. e_biased: their exponent bytes plus 1023 - 128, the exponent field of 2^(e - 128)
// as a double.
template <bool kMayOverflow>
inline __m128 ConvertFour(const RowView& row, int32_t x, __m128i e_biased, float* red, float* green,
                          float* blue) {
    const __m128i zero = _mm_setzero_si128();
    const __m128d factor_low =
        _mm_castsi128_pd(_mm_slli_epi64(_mm_unpacklo_epi32(e_biased, zero), 52));
    const __m128d factor_high =
        _mm_castsi128_pd(_mm_slli_epi64(_mm_unpackhi_epi32(e_biased, zero), 52));
    const __m128i mr = FourBytes(row.r + x), mg = FourBytes(row.g + x), mb = FourBytes(row.b + x);
    const __m128d low[3] = {Component<kMayOverflow>(mr, factor_low),
                            Component<kMayOverflow>(mg, factor_low),
                            Component<kMayOverflow>(mb, factor_low)};
    const __m128d high[3] = {Component<kMayOverflow>(_mm_srli_si128(mr, 8), factor_high),
                             Component<kMayOverflow>(_mm_srli_si128(mg, 8), factor_high),
                             Component<kMayOverflow>(_mm_srli_si128(mb, 8), factor_high)};
    const __m128 vr = FourValues(kXyzToRed, low, high);
    const __m128 vg = FourValues(kXyzToGreen, low, high);
    const __m128 vb = FourValues(kXyzToBlue, low, high);
    _mm_storeu_ps(red + x, vr);
    _mm_storeu_ps(green + x, vg);
    _mm_storeu_ps(blue + x, vb);
    return _mm_max_ps(vr, _mm_max_ps(vg, vb));
}

}  // namespace

float ConvertFoursSse2(const RowView& row, int32_t count, float* red, float* green, float* blue) {
    const __m128i bias = _mm_set1_epi32(1023 - kExponentBias);
    const __m128i overflow = _mm_set1_epi32(kOverflowByte - 1);
    __m128 largest = _mm_setzero_ps();
    for (int32_t x = 0; x + 4 <= count; x += 4) {
        const __m128i e = FourBytes(row.e + x);
        const bool may_overflow = _mm_movemask_epi8(_mm_cmpgt_epi32(e, overflow)) != 0;
        const __m128i e_biased = _mm_add_epi32(e, bias);
        largest = _mm_max_ps(largest, may_overflow
                                          ? ConvertFour<true>(row, x, e_biased, red, green, blue)
                                          : ConvertFour<false>(row, x, e_biased, red, green, blue));
    }
    float lanes[4];
    _mm_storeu_ps(lanes, largest);
    return std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
}
