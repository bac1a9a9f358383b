/*
 * Packs three float planes of width values, red then green then blue, into BGRA words, one byte
 * per channel from the frame's steps.
 */
#include "hdr/kernels/value_loop.h"

#include <cstring>

#include "hdr/tone/channel.h"

void ToneMapValues(const float* values, int32_t width, const ChannelSteps& steps, uint32_t* out) {
    const float* red = values;
    const float* green = values + width;
    // int64_t, since 2 * width can pass int32_t's range.
    const float* blue = values + int64_t{2} * width;
    if (!steps.stepped) {
        for (int32_t x = 0; x < width; ++x)
            out[x] = PackBgra(ValueByte(steps, red[x]), ValueByte(steps, green[x]),
                              ValueByte(steps, blue[x]));
        return;
    }
    // Stepped steps take each float's bits, copied out with memcpy, through SteppedByte.
    for (int32_t x = 0; x < width; ++x) {
        uint32_t r, g, b;
        std::memcpy(&r, red + x, sizeof r);
        std::memcpy(&g, green + x, sizeof g);
        std::memcpy(&b, blue + x, sizeof b);
        out[x] = PackBgra(SteppedByte(steps, r), SteppedByte(steps, g), SteppedByte(steps, b));
    }
}
