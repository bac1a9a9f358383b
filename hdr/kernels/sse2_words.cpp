// The SSE2 loop through the table's words (hdr/kernels/kernels.h).
#include <algorithm>
#include <cstring>

#include "hdr/kernels/kernels.h"
#include "hdr/kernels/sse2_indices.h"

namespace {

// Pixels whose indices are all stored before the first is loaded back; measured faster than
// 16, 32 and 64 at a time, as fast as 256.
constexpr int32_t kBlock = 128;

}  // namespace

void ToneMapSse2Words(const RowView& row, const ToneTable& table, uint32_t* out) {
    const uint8_t *r = row.r, *g = row.g, *b = row.b, *e = row.e;
    const int32_t count = row.width;
    const uint32_t* words = table.words.get();
    // A byte outside the rows built is that of black pixels only, whose mantissa 0 has the same
    // word in every row: clamped to the nearest row.
    const __m128i first = _mm_set1_epi8(char(table.first_row));
    const __m128i last = _mm_set1_epi8(char(table.rows - 1));
    alignas(16) uint16_t index[3 * kBlock];  // red's, then green's, then blue's
    int32_t x = 0;
    while (count - x >= 16) {
        const int32_t n = std::min(kBlock, (count - x) & ~15);
        for (int32_t i = 0; i < n; i += 16) {
            const __m128i rows = _mm_min_epu8(_mm_subs_epu8(Load16(e + x + i), first), last);
            const __m128i rows3 = _mm_add_epi8(rows, _mm_add_epi8(rows, rows));  // 768 = 3 * 256
            StoreIndices(Load16(r + x + i), rows3, index + i);
            StoreIndices(Load16(g + x + i), rows3, index + kBlock + i);
            StoreIndices(Load16(b + x + i), rows3, index + 2 * kBlock + i);
        }
        // Loads from the buffer, as in the byte table's loop. Green's and blue's indices come
        // two from one load, split by a shift, red's one a load: the balance of loads and
        // integer operations that measured fastest. Pointers walk the indices and out, to an end
        // that the 32-bit build compares with as an operand on the stack, where a count
        // compared with n took an instruction more every two pixels.
        __asm__("" ::: "memory");
        uint32_t* to = out + x;
        for (const uint16_t* red = index; red != index + n; red += 2, to += 2) {
            uint32_t green, blue;
            std::memcpy(&green, red + kBlock, 4);
            std::memcpy(&blue, red + 2 * kBlock, 4);
            to[0] = words[red[0]] | words[256 + (green & 0xFFFF)] | words[512 + (blue & 0xFFFF)];
            to[1] = words[red[1]] | words[256 + (green >> 16)] | words[512 + (blue >> 16)];
        }
        x += n;
    }
    ToneMapScalar(row.Slice(x, count - x), table, out + x);
}
