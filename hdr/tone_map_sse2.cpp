// The SSE2 lookups (hdr/tone_map_kernels.h).
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "hdr/tone_map.h"
#include "hdr/tone_map_kernels.h"

namespace {

// Pixels whose indices are all stored before the first is loaded back; measured faster than
// 16, 32 and 64 at a time, as fast as 256.
constexpr int32_t kBlock = 128;

__m128i Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The 16 indices high * 256 + low, to 16-byte aligned to.
void StoreIndices(__m128i low, __m128i high, uint16_t* to) {
    _mm_store_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(low, high));
    _mm_store_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(low, high));
}

// Through the byte table, for images whose exponent bytes span more rows than the words hold.
void MapThroughBytes(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* e,
                     int32_t count, const uint8_t* table, uint32_t* out) {
    alignas(16) uint16_t index[3][16];
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m128i exponents = Load(e + x);
        StoreIndices(Load(r + x), exponents, index[0]);
        StoreIndices(Load(g + x), exponents, index[1]);
        StoreIndices(Load(b + x), exponents, index[2]);
        // Loads from the buffer, not extractions from the registers that the compiler would
        // otherwise make of them: a word extraction takes two micro-ops and the shuffle unit on
        // many processors, where a load is one micro-op on a port with room to spare.
        __asm__("" ::: "memory");
        for (int j = 0; j < 16; ++j)
            out[x + j] = PackBgra(table[index[0][j]], table[index[1][j]], table[index[2][j]]);
    }
    ToneMapScalar(r + x, g + x, b + x, e + x, count - x, table, out + x);
}

}  // namespace

void ToneMapSse2(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* e,
                 int32_t count, const ToneTable& table, uint32_t* out) {
    if (!table.words) return MapThroughBytes(r, g, b, e, count, table.bytes.get(), out);
    const uint32_t* words = table.words.get();
    // A byte outside the rows built is that of black pixels only, whose mantissa 0 has the same
    // word in every row: clamped to the nearest row.
    const __m128i first = _mm_set1_epi8(char(table.first_row));
    const __m128i last = _mm_set1_epi8(char(table.rows - 1));
    alignas(16) uint16_t index[3][kBlock];
    int32_t x = 0;
    while (count - x >= 16) {
        const int32_t n = std::min(kBlock, (count - x) & ~15);
        for (int32_t i = 0; i < n; i += 16) {
            const __m128i row = _mm_min_epu8(_mm_subs_epu8(Load(e + x + i), first), last);
            const __m128i row3 = _mm_add_epi8(row, _mm_add_epi8(row, row));  // 768 = 3 * 256
            StoreIndices(Load(r + x + i), row3, index[0] + i);
            StoreIndices(Load(g + x + i), row3, index[1] + i);
            StoreIndices(Load(b + x + i), row3, index[2] + i);
        }
        // Loads from the buffer, as in MapThroughBytes. Green's and blue's indices come two
        // from one load, split by a shift, red's one a load: the balance of loads and integer
        // operations that measured fastest.
        __asm__("" ::: "memory");
        for (int32_t j = 0; j < n; j += 2) {
            uint32_t green, blue;
            std::memcpy(&green, index[1] + j, 4);
            std::memcpy(&blue, index[2] + j, 4);
            out[x + j] =
                words[index[0][j]] | words[256 + (green & 0xFFFF)] | words[512 + (blue & 0xFFFF)];
            out[x + j + 1] =
                words[index[0][j + 1]] | words[256 + (green >> 16)] | words[512 + (blue >> 16)];
        }
        x += n;
    }
    ToneMapScalar(r + x, g + x, b + x, e + x, count - x, table.bytes.get(), out + x);
}
