#include "hdr/tone/clip.h"

#include <algorithm>
#include <cmath>

#include "hdr/format/exponent.h"

namespace {

constexpr int kBins = 256 * 256;
constexpr int32_t kBlock = 64;          // pixels skipped or counted together
constexpr uint32_t kRowsPerRaise = 64;  // rows between two raises of the floor

// Raises the floor to the highest key with at least `needed` counted pixels at or above it
// among mantissas of 128 or more. Those pixels are worth at least 2^(e - 121), or m * 2^(e -
// 128) at the floor's own exponent byte, while every pixel of a skipped block is worth less:
// the white point lies among pixels that were all counted.
void RaiseFloor(PeakCounts& counts) {
    uint64_t sum = 0;
    for (uint32_t key = counts.highest; key > counts.floor; --key) {
        if ((key & 0xFF) < 128) continue;
        sum += counts.bins[key];
        if (sum >= counts.needed) {
            counts.floor = key;
            return;
        }
    }
}

// Whether a block holds a key at or above the floor. Loops of byte operations without branches,
// which the compiler vectorizes: the block's largest exponent byte and, when that is the
// floor's, the largest mantissa under it.
bool ReachesFloor(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* e, int32_t n,
                  uint32_t floor) {
    const uint8_t floor_e = uint8_t(floor >> 8), floor_m = uint8_t(floor);
    uint8_t e_top = 0;
    for (int32_t x = 0; x < n; ++x) e_top = std::max(e_top, e[x]);
    if (e_top != floor_e) return e_top > floor_e;
    uint8_t m_top = 0;
    for (int32_t x = 0; x < n; ++x) {
        const uint8_t m = std::max(r[x], std::max(g[x], b[x]));
        m_top = std::max(m_top, uint8_t(m & (0 - (e[x] == floor_e))));
    }
    return m_top >= floor_m;
}

uint32_t CountPositive(const uint8_t* r, const uint8_t* g, const uint8_t* b, int32_t n) {
    uint8_t positive = 0;  // n is at most a block, 64
    for (int32_t x = 0; x < n; ++x) positive += (r[x] | g[x] | b[x]) != 0;
    return positive;
}

}  // namespace

uint64_t ClipPixelsAbove(uint64_t n, double clip) {
    const double k = std::floor(static_cast<double>(n) * clip / 100.0);
    if (!(k < static_cast<double>(n))) return n - 1;
    return k > 0.0 ? static_cast<uint64_t>(k) : 0;
}

PeakCounts::PeakCounts(int64_t pixels, double clip)
    : bins(pixels > 0 ? kBins : 0),
      needed(pixels > 0 ? ClipPixelsAbove(uint64_t(pixels), clip) + 1 : 0) {}

bool ClipApplies(double upper, double clip) {
    return !(upper > 0.0) && clip > 0.0;
}

void CountRowPeaks(const RowView& row, PeakCounts& counts) {
    const uint8_t *r = row.r, *g = row.g, *b = row.b, *e = row.e;
    const int32_t width = row.width;
    for (int32_t x0 = 0; x0 < width; x0 += kBlock) {
        const int32_t n = std::min(kBlock, width - x0);
        counts.positive += CountPositive(r + x0, g + x0, b + x0, n);
        if (!ReachesFloor(r + x0, g + x0, b + x0, e + x0, n, counts.floor)) continue;
        for (int32_t x = x0; x < x0 + n; ++x) {
            const uint8_t m = std::max(r[x], std::max(g[x], b[x]));
            const uint32_t key = uint32_t(e[x]) << 8 | m;
            ++counts.bins[key];
            counts.highest = std::max(counts.highest, key);
        }
    }
    if (++counts.rows % kRowsPerRaise == 0 && counts.needed > 0) RaiseFloor(counts);
}

void MergePeakCounts(const PeakCounts& band, PeakCounts& total) {
    total.floor = std::max(total.floor, band.floor);
    total.highest = std::max(total.highest, band.highest);
    for (uint32_t key = total.floor; key <= total.highest; ++key) total.bins[key] += band.bins[key];
    total.positive += band.positive;
    total.rows += band.rows;
}

float ClipWhitePoint(const PeakCounts& counts, double clip) {
    if (counts.positive == 0) return 0.0f;
    uint64_t skip = ClipPixelsAbove(counts.positive, clip);
    const uint32_t* bins = counts.bins.data();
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
                const uint32_t here = bins[e << 8 | top >> shift];
                if (here == 0) continue;
                count += here;
                e_seen = e;
                m_seen = top >> shift;
            }
            if (count > skip) return static_cast<float>(m_seen) * ExponentFactor(e_seen);
            skip -= count;
        }
    }
    return 0.0f;  // not reached: the walk meets every counted pixel above the floor first
}
