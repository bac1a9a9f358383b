// The scalar loop (hdr/kernels/kernels.h).
#include <cstring>

#include "hdr/kernels/kernels.h"
#include "hdr/tone/channel.h"

namespace {

// The loop, with the planes, the table and out as arguments of a call of their own: the 32-bit
// build has too few registers for them and reads them from their argument slots as operands,
// where copies taken from the view and the table cost a load into a register each time, about
// an instruction a pixel more. Not inlined, so that they keep those slots.
__attribute__((noinline)) void MapPixels(const uint8_t* r, const uint8_t* g, const uint8_t* b,
                                         const uint8_t* e, int32_t count, const uint8_t* bytes,
                                         uint32_t* out) {
    int32_t x = 0;
    // Four pixels from one 32-bit load of each plane: four loads fewer a pixel than byte loads.
    for (; x + 4 <= count; x += 4) {
        uint32_t rs, gs, bs, es;
        std::memcpy(&rs, r + x, 4);
        std::memcpy(&gs, g + x, 4);
        std::memcpy(&bs, b + x, 4);
        std::memcpy(&es, e + x, 4);
        for (int j = 0; j < 4; ++j, rs >>= 8, gs >>= 8, bs >>= 8, es >>= 8) {
            const uint8_t* t = bytes + (es & 0xFF) * 256;
            out[x + j] = PackBgra(t[rs & 0xFF], t[gs & 0xFF], t[bs & 0xFF]);
        }
    }
    for (; x < count; ++x) {
        const uint8_t* t = bytes + e[x] * 256;
        out[x] = PackBgra(t[r[x]], t[g[x]], t[b[x]]);
    }
}

}  // namespace

void ToneMapScalar(const RowView& row, const ToneTable& table, uint32_t* out) {
    MapPixels(row.r, row.g, row.b, row.e, row.width, table.bytes.get(), out);
}
