// The SSE2 lookups (hdr/tone_map_kernels.h).
#include <emmintrin.h>

#include "hdr/tone_map.h"
#include "hdr/tone_map_kernels.h"

void ToneMapSse2(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* e,
                 int32_t count, const uint8_t* table, uint32_t* out) {
    alignas(16) uint16_t index[3][16];
    const uint8_t* planes[3] = {r, g, b};
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m128i exponents = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + x));
        for (int c = 0; c < 3; ++c) {
            const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[c] + x));
            _mm_store_si128(reinterpret_cast<__m128i*>(index[c]), _mm_unpacklo_epi8(m, exponents));
            _mm_store_si128(reinterpret_cast<__m128i*>(index[c] + 8),
                            _mm_unpackhi_epi8(m, exponents));
        }
        // Loads from the buffer, not extractions from the registers that the compiler would
        // otherwise make of them: a word extraction takes two micro-ops and the shuffle unit on
        // many processors, where a load is one micro-op on a port with room to spare.
        __asm__("" ::: "memory");
        for (int j = 0; j < 16; ++j)
            out[x + j] = PackBgra(table[index[0][j]], table[index[1][j]], table[index[2][j]]);
    }
    ToneMapScalar(r + x, g + x, b + x, e + x, count - x, table, out + x);
}
