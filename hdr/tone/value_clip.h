#pragma once

// The clip white point (hdr/tone/clip.h) of converted values, which take any float, not only
// m * 2^(e - 128): a pixel's value is its largest converted red, green or blue. The rule and its
// k are clip.h's. Found exactly in two counts of the float bits (values are never negative nor
// NaN, so their bit patterns order like them): the high 16 bits of every pixel's value in the
// first pass, then, in one more pass over the data, the low 16 bits of the pixels in the high
// half where the white point lies.

#include <cstdint>
#include <vector>

// Counts of one half of the pixels' bit patterns.
struct ValueCounts {
    // Allocates the 65536 bins (256 KiB) only when used.
    explicit ValueCounts(bool used) : bins(used ? 65536 : 0) {}

    std::vector<uint32_t> bins;  // [half]: pixels whose value's counted half is half
    uint64_t positive = 0;       // pixels above 0 counted
};

// Where the white point lies once the high halves are counted: the high half of its value,
// and how many pixels above 0 whose value has that high half lie above it (larger low halves
// first, ties in any order).
struct ValueRank {
    bool found = false;  // false when no pixel is above 0: the white point is 0
    uint32_t high = 0;
    uint64_t skip = 0;
};

// Adds the pixels of a converted row (values as ConvertXyzRow writes them, width pixels) by
// their value's high half; black pixels are not counted.
void CountHighHalves(const float* values, int32_t width, ValueCounts& counts);

// The rank of clip's white point (k of clip.h's rule) among the counted pixels.
ValueRank RankHighHalves(const ValueCounts& counts, double clip);

// Adds the pixels of a converted row whose value's high half is rank.high by their low half.
void CountLowHalves(const float* values, int32_t width, const ValueRank& rank, ValueCounts& low);

// The white point from the low halves counted over every row: the value skip pixels down in
// rank.high's bin; 0 when nothing was found.
float RankedValue(const ValueCounts& low, const ValueRank& rank);
