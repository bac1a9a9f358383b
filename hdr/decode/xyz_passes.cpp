#include "hdr/decode/xyz_passes.h"

#include <algorithm>
#include <memory>

#include "hdr/image/decoded_row.h"
#include "hdr/kernels/value_loop.h"
#include "hdr/tone/clip.h"
#include "hdr/tone/steps.h"
#include "hdr/tone/value_clip.h"
#include "hdr/tone/xyz.h"

namespace {

// A row's converted values: three planes of width floats.
struct RowValues {
    explicit RowValues(int32_t width) : values(new float[size_t(width) * 3]) {}
    std::unique_ptr<float[]> values;
};

// clip's white point once the high halves are counted: the low halves of the bin where it
// lies, from the data read once more.
float ClipValue(ImageData& data, int32_t width, int32_t height, const ValueCounts& high,
                double clip) {
    const ValueRank rank = RankHighHalves(high, clip);
    if (!rank.found) return 0.0f;
    ValueCounts low(true);
    const DecodedRow row(width);
    const RowValues converted(width);
    ScanlineReader reader(data, width);
    for (int32_t r = 0; r < height && !reader.Repeats(); ++r) {
        reader.Next(row.view);
        ConvertXyzRow(row.view, converted.values.get());
        CountLowHalves(converted.values.get(), width, rank, low);
    }
    return RankedValue(low, rank);
}

}  // namespace

Failure XyzFirstPass(ImageData& data, int32_t width, int32_t height, const ToneSettings& settings,
                     bool whole, float& maximum, float& white) {
    const bool clipping = ClipApplies(settings.upper, settings.clip);
    ValueCounts counts(clipping && int64_t{width} * height > 0);
    const DecodedRow row(width);
    const RowValues converted(width);
    float largest = 0.0f;
    ScanlineReader reader(data, width);
    for (int32_t r = 0; r < height && !reader.Repeats(); ++r) {
        const Failure failure = reader.Next(row.view);
        if (failure != Failure::kNone) return failure;
        ConvertXyzRow(row.view, converted.values.get());
        if (whole || !clipping)
            largest = std::max(largest, LargestValue(converted.values.get(), int64_t{3} * width));
        if (clipping) CountHighHalves(converted.values.get(), width, counts);
    }
    if (whole || !clipping) maximum = largest;
    white = clipping ? ClipValue(data, width, height, counts, settings.clip) : largest;
    return Failure::kNone;
}

size_t WriteXyzFrame(ImageData& data, int32_t width, int32_t height, float scale, float exponent,
                     uint32_t* out) {
    ChannelSteps steps;
    BuildChannelSteps(scale, exponent, steps);
    const DecodedRow row(width);
    const RowValues converted(width);
    ScanlineReader reader(data, width);
    for (int32_t r = 0; r < height && !reader.Repeats(); ++r) {
        reader.Next(row.view);
        ConvertXyzRow(row.view, converted.values.get());
        ToneMapValues(converted.values.get(), width, steps,
                      out + (int64_t{height} - 1 - r) * width);
    }
    return reader.position;
}
