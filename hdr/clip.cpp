#include "hdr/clip.h"

#include <algorithm>
#include <cmath>

#include "hdr/scanline.h"

bool ClipApplies(double upper, double clip) {
    return !(upper > 0.0) && clip > 0.0;
}

void CountRowPeaks(const uint8_t* row, int32_t width, uint32_t* histogram) {
    const uint8_t* r = row;
    const uint8_t* g = row + width;
    const uint8_t* b = row + int64_t{2} * width;
    const uint8_t* e = row + int64_t{3} * width;
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t m = std::max(r[x], std::max(g[x], b[x]));
        ++histogram[e[x] << 8 | m];
    }
}

namespace {

// How many pixels lie above the given number of the largest: k as the definition computes it,
// limited to the last pixel.
uint64_t PixelsToSkip(uint64_t n, double clip) {
    const double k = std::floor(static_cast<double>(n) * clip / 100.0);
    if (!(k < static_cast<double>(n))) return n - 1;
    return k > 0.0 ? static_cast<uint64_t>(k) : 0;
}

}  // namespace

float ClipWhitePoint(const uint32_t* histogram, double clip) {
    uint64_t n = 0;
    for (int e = 0; e < 256; ++e)
        for (int m = 1; m < 256; ++m) n += histogram[e * 256 + m];
    if (n == 0) return 0.0f;
    uint64_t skip = PixelsToSkip(n, clip);
    // Walk the values from the top. m * 2^(e - 128) equals top * 2^(c - 128) with m shifted up
    // into 128..255 (top) and c = e - shift; pairs (c, top) order exactly like the values, and
    // each gathers the (e, m) pairs of equal value: m = top >> shift where top's low bits are 0.
    for (int c = 255; c >= -7; --c) {
        for (int top = 255; top >= 128; --top) {
            uint64_t count = 0;
            int e_seen = 0, m_seen = 0;
            for (int shift = 0; shift < 8 && (top & ((1 << shift) - 1)) == 0; ++shift) {
                const int e = c + shift;
                if (e < 0 || e > 255) continue;
                const uint32_t here = histogram[e * 256 + (top >> shift)];
                if (here == 0) continue;
                count += here;
                e_seen = e;
                m_seen = top >> shift;
            }
            if (count > skip) return static_cast<float>(m_seen) * ExponentFactor(e_seen);
            skip -= count;
        }
    }
    return 0.0f;  // not reached: the walk meets all n pixels
}
