#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "hdr/hdr.h"
#include "hdr/scanline.h"
#include "hdr/tone_map.h"

namespace {

// Stage one: every scanline into float planes (R, G, B, E per row, file order), the R, G, B
// planes scaled to linear values, and the image maximum. Returns false on damaged data.
bool DecodePlanes(std::FILE* file, int32_t data_offset, int32_t width, int32_t height,
                  float* planes, float& maximum) {
    std::vector<uint8_t> block(size_t(width) * 8 + 4);  // the most a scanline can occupy
    maximum = 0.0f;
    int64_t position = data_offset;
    for (int32_t r = 0; r < height; ++r) {
        const size_t available = std::fread(block.data(), 1, block.size(), file);
        float* row = planes + int64_t{r} * 4 * width;
        int64_t used = DecodeAdaptiveRow(block.data(), available, width, row);
        if (used < 0) {
            // Flat scanlines carry no marker; a marked scanline that breaks a limit is damaged.
            if (HasAdaptiveMarker(block.data(), available)) return false;
            used = DecodeFlatRow(block.data(), available, width, row);
            if (used < 0) return false;
        }
        const float* exponents = row + int64_t{3} * width;
        for (int32_t x = 0; x < width; ++x) {
            const float e = static_cast<float>(exponents[x] - 128.0);
            const float factor = static_cast<float>(std::pow(2.0, static_cast<double>(e)));
            for (int c = 0; c < 3; ++c) {
                float& v = row[int64_t{c} * width + x];
                v = v * factor;
                if (v > maximum) maximum = v;
            }
        }
        position += used;
        if (position > LONG_MAX) return false;  // a seek offset is a long (32 bits on Windows)
        std::fseek(file, static_cast<long>(position), SEEK_SET);
    }
    return true;
}

// Stage two: normalise, apply the exponent, quantise; the file's last row becomes out's first.
void WriteFrame(const float* planes, float maximum, int32_t width, int32_t height, double upper,
                double ex, uint32_t* out) {
    const float scale = WhiteScale(maximum, upper);
    const float exponent = static_cast<float>(ex);
    for (int32_t o = 0; o < height; ++o) {
        const float* row = planes + (int64_t{height} - 1 - o) * 4 * width;
        uint32_t* dst = out + int64_t{o} * width;
        for (int32_t x = 0; x < width; ++x) {
            dst[x] = PackBgra(ChannelByte(row[x], scale, exponent),
                              ChannelByte(row[width + x], scale, exponent),
                              ChannelByte(row[int64_t{2} * width + x], scale, exponent));
        }
    }
}

}  // namespace

int Hdr::Decode(double upper, double ex, uint32_t* out) {
    if (!out) return 0;
    if (!file) return 0;
    try {
        std::fseek(file, data_offset, SEEK_SET);
        // The byte count must fit the int result and the buffers the address space.
        const int64_t pixels = int64_t{width} * height;
        if (width < 0 || height < 0 || pixels * 4 > INT32_MAX) return -2;
        if (pixels * 16 > int64_t{PTRDIFF_MAX} || int64_t{width} * 8 + 4 > int64_t{PTRDIFF_MAX})
            return -2;
        // Zero-filled, so positions a short scanline leaves unwritten decode as black.
        std::shared_ptr<float[]> planes(new float[size_t(pixels) * 4]());
        float maximum;
        if (!DecodePlanes(file, data_offset, width, height, planes.get(), maximum)) return -2;
        WriteFrame(planes.get(), maximum, width, height, upper, ex, out);
        return width * height * 4;
    } catch (...) {
        return -2;
    }
}
