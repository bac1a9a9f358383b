// ConvertXyzRow's AVX2 loop (hdr/tone/xyz_fours.h): SSE2's arithmetic in four double lanes
// rather than two, each product and sum rounded on its own (AVX2 alone brings no fused
// multiply-add, and the build never fuses).
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "hdr/format/exponent.h"
#include "hdr/tone/xyz.h"
#include "hdr/tone/xyz_fours.h"

#define AVX2_TARGET __attribute__((target("avx2")))

namespace {

// Bytes p[0, 4) as four 32-bit lanes.
AVX2_TARGET inline __m128i FourBytesAvx2(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(v));
}

// Four components as the decoder has them (float), in double: see ConvertFoursSse2.
template <bool kMayOverflow>
AVX2_TARGET inline __m256d Component4(const uint8_t* p, __m256d factor) {
    const __m256d exact = _mm256_mul_pd(_mm256_cvtepi32_pd(FourBytesAvx2(p)), factor);
    return kMayOverflow ? _mm256_cvtps_pd(_mm256_cvtpd_ps(exact)) : exact;
}

// Four pixels' values of one matrix row, clamped as FourValues of the SSE2 loop clamps them.
AVX2_TARGET inline __m128 Values4(const XyzRow& m, __m256d x, __m256d y, __m256d z) {
    const __m256d sum =
        _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(m.x), x), _mm256_mul_pd(_mm256_set1_pd(m.y), y));
    const __m128 v = _mm256_cvtpd_ps(_mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(m.z), z)));
    return _mm_max_ps(v, _mm_setzero_ps());
}

// Four pixels from x on, their values stored at x in red, green and blue; returns the largest
// of each lane.
template <bool kMayOverflow>
AVX2_TARGET inline __m128 Convert4(const RowView& row, int32_t x, __m128i e, float* red,
                                   float* green, float* blue) {
    const __m128i biased = _mm_add_epi32(e, _mm_set1_epi32(1023 - kExponentBias));
    const __m256d factor =
        _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_cvtepu32_epi64(biased), 52));
    const __m256d cx = Component4<kMayOverflow>(row.r + x, factor);
    const __m256d cy = Component4<kMayOverflow>(row.g + x, factor);
    const __m256d cz = Component4<kMayOverflow>(row.b + x, factor);
    const __m128 vr = Values4(kXyzToRed, cx, cy, cz);
    const __m128 vg = Values4(kXyzToGreen, cx, cy, cz);
    const __m128 vb = Values4(kXyzToBlue, cx, cy, cz);
    _mm_storeu_ps(red + x, vr);
    _mm_storeu_ps(green + x, vg);
    _mm_storeu_ps(blue + x, vb);
    return _mm_max_ps(vr, _mm_max_ps(vg, vb));
}

}  // namespace

AVX2_TARGET float ConvertFoursAvx2(const RowView& row, int32_t count, float* red, float* green,
                                   float* blue) {
    const __m128i overflow = _mm_set1_epi32(kOverflowByte - 1);
    __m128 largest = _mm_setzero_ps();
    for (int32_t x = 0; x + 4 <= count; x += 4) {
        const __m128i e = FourBytesAvx2(row.e + x);
        const bool may_overflow = _mm_movemask_epi8(_mm_cmpgt_epi32(e, overflow)) != 0;
        largest = _mm_max_ps(largest, may_overflow ? Convert4<true>(row, x, e, red, green, blue)
                                                   : Convert4<false>(row, x, e, red, green, blue));
    }
    float lanes[4];
    _mm_storeu_ps(lanes, largest);
    return std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
}
