/*
 * Finds the clip white point of converted float values exactly in two passes over their bit
 * patterns, which order like the non-negative floats. First each pixel's largest pattern is
 * counted by its top 16 bits, and the walk from the top finds the bin holding the (k+1)-th
 * largest. Then that bin's pixels are counted by their low 16 bits, and a second walk rebuilds the
 * value.
 */
#include "hdr/tone/value_clip.h"

#include <algorithm>
#include <cstring>

#include "hdr/tone/clip.h"

namespace {

// A pixel's value as bits: the largest of its three.
uint32_t PixelBits(const float* values, int32_t width, int32_t x) {
    uint32_t r, g, b;
    std::memcpy(&r, values + x, sizeof r);
    std::memcpy(&g, values + width + x, sizeof g);
    std::memcpy(&b, values + int64_t{2} * width + x, sizeof b);
    return std::max(r, std::max(g, b));
}

}  // namespace

void CountHighHalves(const float* values, int32_t width, ValueCounts& counts) {
    uint32_t* bins = counts.bins.data();
    for (int32_t x = 0; x < width; ++x) {
        const uint32_t bits = PixelBits(values, width, x);
        // Black pixels are left out, so the rank counts pixels above 0 only.
        if (bits == 0) continue;
        ++bins[bits >> 16];
        ++counts.positive;
    }
}

ValueRank RankHighHalves(const ValueCounts& counts, double clip) {
    ValueRank rank;
    if (counts.positive == 0) return rank;
    uint64_t skip = ClipPixelsAbove(counts.positive, clip);
    // skip is below the count of all bins: the walk stops within them.
    for (int high = 65535; high >= 0; --high) {
        const uint32_t here = counts.bins[high];
        if (here > skip) {
            rank.found = true;
            rank.high = uint32_t(high);
            rank.skip = skip;
            break;
        }
        // For example, with skip 5 and a top bin of 3 pixels, skip becomes 2 and the next bin
        // holding more than 2 contains the white point.
        skip -= here;
    }
    return rank;
}

void CountLowHalves(const float* values, int32_t width, const ValueRank& rank, ValueCounts& low) {
    uint32_t* bins = low.bins.data();
    for (int32_t x = 0; x < width; ++x) {
        const uint32_t bits = PixelBits(values, width, x);
        // bits != 0 matters only when rank.high is 0: zeros share that bin but were never counted.
        if (bits >> 16 == rank.high && bits != 0) ++bins[bits & 0xFFFF];
    }
}

float RankedValue(const ValueCounts& low, const ValueRank& rank) {
    if (!rank.found) return 0.0f;
    uint64_t skip = rank.skip;
    // The bin holds more than skip pixels: the walk stops within it.
    for (int half = 65535; half >= 0; --half) {
        const uint32_t here = low.bins[half];
        if (here > skip) {
            const uint32_t bits = rank.high << 16 | uint32_t(half);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        skip -= here;
    }
    return 0.0f;
}
