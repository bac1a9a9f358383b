// The SSE2 loop through the byte table (hdr/kernels/kernels.h).
#include "hdr/kernels/kernels.h"
#include "hdr/kernels/sse2_indices.h"
#include "hdr/tone/channel.h"

void ToneMapSse2Bytes(const RowView& row, const ToneTable& table, uint32_t* out) {
    const uint8_t *r = row.r, *g = row.g, *b = row.b, *e = row.e;
    const int32_t count = row.width;
    const uint8_t* bytes = table.bytes.get();
    alignas(16) uint16_t index[3][16];
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m128i exponents = Load16(e + x);
        StoreIndices(Load16(r + x), exponents, index[0]);
        StoreIndices(Load16(g + x), exponents, index[1]);
        StoreIndices(Load16(b + x), exponents, index[2]);
        // Loads from the buffer, not extractions from the registers that the compiler would
        // otherwise make of them: a word extraction takes two micro-ops and the shuffle unit on
        // many processors, where a load is one micro-op on a port with room to spare.
        __asm__("" ::: "memory");
        for (int j = 0; j < 16; ++j)
            out[x + j] = PackBgra(bytes[index[0][j]], bytes[index[1][j]], bytes[index[2][j]]);
    }
    ToneMapScalar(row.Slice(x, count - x), table, out + x);
}
