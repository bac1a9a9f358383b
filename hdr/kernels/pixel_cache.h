#pragma once

// The words of XYZE pixels already mapped in a frame, kept by their four bytes: many images
// repeat exact pixels (flat skies, fills, black), and a pixel's word depends on its four bytes
// and the frame's steps alone. Each entry is filled by the exact conversion and value loop, so a
// word found is the word computed. Where few pixels repeat, rows go straight through the
// conversion and the value loop, with the cache asked again now and then.

#include <cstdint>
#include <vector>

#include "hdr/format/format.h"
#include "hdr/tone/steps.h"
#include "hdr/tone/xyz.h"

// A direct-mapped cache from a pixel's bytes (r | g << 8 | b << 16 | e << 24) to its BGRA
// word, for one frame's steps.
struct PixelCache {
    // Every entry holds the black pixel (bytes 0, 0, 0, 0) and its word under steps: a key that
    // is found always maps to its own word.
    // lanes: the conversion's, for every word the cache computes.
    PixelCache(const ChannelSteps& steps, XyzLanes lanes);

    struct Entry {
        uint32_t key;
        uint32_t word;
    };
    std::vector<Entry> entries;  // kPixelCacheEntries, each at its key's hash
    const ChannelSteps& steps;   // the frame's; not owned
    XyzLanes lanes;
    int32_t straight = 0;  // chunks of pixels still to go straight past the cache
};

// Writes out[0, row.width) for a decoded XYZE row: each pixel's word as ConvertXyzRow (in
// cache.lanes) and ToneMapValues give it under cache.steps, from the cache where found; fills the
// cache with the words it computes.
void MapXyzRow(const RowView& row, PixelCache& cache, uint32_t* out);
