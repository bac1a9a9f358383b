// The scalar loop (hdr/kernels/kernels.h).
#include <cstring>

#include "hdr/kernels/kernels.h"
#include "hdr/tone/channel.h"

void ToneMapScalar(const RowView& row, const ToneTable& table, uint32_t* out) {
    const uint8_t *r = row.r, *g = row.g, *b = row.b, *e = row.e;
    const int32_t count = row.width;
    const uint8_t* bytes = table.bytes.get();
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
