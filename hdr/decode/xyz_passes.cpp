#include "hdr/decode/xyz_passes.h"

#include <algorithm>

#include "hdr/image/decoded_row.h"
#include "hdr/kernels/pixel_cache.h"
#include "hdr/path/lookup_path.h"
#include "hdr/tone/clip.h"
#include "hdr/tone/steps.h"
#include "hdr/tone/value_clip.h"
#include "hdr/tone/xyz.h"

namespace {

// Pixels converted at a time: their values (three floats a pixel) stay in the first-level cache
// between the conversion and their use, and the buffer is the same for any width.
constexpr int32_t kChunk = 512;

// Pixels weighed at a time (MayExceed) in a first pass that seeks only the largest value: a
// block that cannot exceed the largest so far is not converted.
constexpr int32_t kBoundBlock = 64;

// Converts row a chunk at a time in lanes into values (3 * kChunk floats) and hands each chunk
// to use as (values, its first pixel, its pixels).
template <typename Use>
void ForEachChunk(const RowView& row, XyzLanes lanes, float* values, Use&& use) {
    for (int32_t x = 0; x < row.width; x += kChunk) {
        const RowView chunk = row.Slice(x, std::min(kChunk, row.width - x));
        use(ConvertXyzRow(chunk, values, lanes), x, chunk.width);
    }
}

// clip's white point once the high halves are counted: the low halves of the bin where it
// lies, from the data read once more.
float ClipValue(ImageData& data, int32_t width, int32_t height, const ValueCounts& high,
                double clip) {
    const ValueRank rank = RankHighHalves(high, clip);
    if (!rank.found) return 0.0f;
    ValueCounts low(true);
    const XyzLanes lanes = FastestXyzLanes();
    const DecodedRow row(width);
    float values[3 * kChunk];
    ScanlineReader reader(data, width);
    for (int32_t r = 0; r < height && !reader.Repeats(); ++r) {
        reader.Next(row.view);
        ForEachChunk(row.view, lanes, values,
                     [&](float, int32_t, int32_t n) { CountLowHalves(values, n, rank, low); });
    }
    return RankedValue(low, rank);
}

}  // namespace

Failure XyzFirstPass(ImageData& data, int32_t width, int32_t height, const ToneSettings& settings,
                     bool whole, float& maximum, float& white) {
    const bool clipping = ClipApplies(settings.upper, settings.clip);
    ValueCounts counts(clipping && int64_t{width} * height > 0);
    const DecodedRow row(width);
    float values[3 * kChunk];
    float largest = 0.0f;
    const XyzLanes lanes = FastestXyzLanes();
    ScanlineReader reader(data, width);
    for (int32_t r = 0; r < height && !reader.Repeats(); ++r) {
        const Failure failure = reader.Next(row.view);
        if (failure != Failure::kNone) return failure;
        if (clipping) {
            ForEachChunk(row.view, lanes, values, [&](float top, int32_t, int32_t n) {
                largest = std::max(largest, top);
                CountHighHalves(values, n, counts);
            });
            continue;
        }
        for (int32_t x = 0; x < width; x += kBoundBlock) {
            const RowView block = row.view.Slice(x, std::min(kBoundBlock, width - x));
            if (MayExceed(block, largest))
                largest = std::max(largest, ConvertXyzRow(block, values, lanes));
        }
    }
    if (whole || !clipping) maximum = largest;
    white = clipping ? ClipValue(data, width, height, counts, settings.clip) : largest;
    return Failure::kNone;
}

size_t WriteXyzFrame(ImageData& data, int32_t width, int32_t height, float scale, float exponent,
                     XyzLanes lanes, uint32_t* out) {
    ChannelSteps steps;
    BuildChannelSteps(scale, exponent, steps);
    PixelCache cache(steps, lanes);
    const DecodedRow row(width);
    ScanlineReader reader(data, width);
    for (int32_t r = 0; r < height && !reader.Repeats(); ++r) {
        reader.Next(row.view);
        MapXyzRow(row.view, cache, out + (int64_t{height} - 1 - r) * width);
    }
    return reader.position;
}
