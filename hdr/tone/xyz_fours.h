#pragma once

// The vector loops of ConvertXyzRow (hdr/tone/xyz.h), one a file: each converts the first
// count - count % 4 pixels of row, four at a time, red, green and blue to their planes as
// ConvertXyzRow writes them, and returns their largest value, 0 for none. A component whose
// exponent byte is kOverflowByte or more may reach 2^128: those pixels take the components'
// round trip through float (+inf), as the decoder's floats have them.

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "hdr/format/format.h"

constexpr uint8_t kOverflowByte = 249;

// Bytes p[0, 4) as four 32-bit lanes.
inline __m128i FourBytes(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero);
}

// Two pixels in each half of SSE2's double lanes.
float ConvertFoursSse2(const RowView& row, int32_t count, float* red, float* green, float* blue);

// Four pixels in AVX2's double lanes; only where the processor has AVX2.
float ConvertFoursAvx2(const RowView& row, int32_t count, float* red, float* green, float* blue);
