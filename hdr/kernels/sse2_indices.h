#pragma once

// What the two SSE2 loops share: unaligned loads and the stores of 16 table indices.

#include <emmintrin.h>

#include <cstdint>

inline __m128i Load16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The 16 indices high * 256 + low, to 16-byte aligned to.
inline void StoreIndices(__m128i low, __m128i high, uint16_t* to) {
    _mm_store_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(low, high));
    _mm_store_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(low, high));
}
