#include "reference_decode.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "hdr/tone/xyz.h"

namespace {

// A row is four planes of width floats (R, G, B, E) holding the bytes of each component.

bool HasAdaptiveMarker(const uint8_t* block, size_t available) {
    return available >= 3 && block[0] == 2 && block[1] == 2 && (block[2] & 0x80) == 0;
}

// Bytes used, or -1 when the scanline breaks a limit.
int64_t DecodeAdaptiveRow(const uint8_t* block, size_t available, int32_t width, float* row) {
    if (available < 4) return -1;
    const int64_t length = block[2] * 256 + block[3];
    if (length > width) return -1;
    size_t k = 4;
    for (int c = 0; c < 4; ++c) {
        float* component = row + int64_t{c} * width;
        int64_t m = 0;
        while (m < length) {
            if (k >= available) return -1;
            const int code = block[k++];
            if (code > 128) {
                const int64_t count = code - 128;
                if (k >= available || m + count > length) return -1;
                const float value = block[k++];
                for (int64_t i = 0; i < count; ++i) component[m + i] = value;
                m += count;
            } else {
                if (static_cast<size_t>(code) > available - k || m + code > length) return -1;
                for (int i = 0; i < code; ++i) component[m + i] = block[k + i];
                k += code;
                m += code;
            }
        }
    }
    return static_cast<int64_t>(k);
}

// Bytes used, or -1 when the pixels run out or an old run has no earlier pixel or passes width.
int64_t DecodeFlatRow(const uint8_t* block, size_t available, int32_t width, float* row) {
    size_t k = 0;
    int shift = 0;
    int64_t x = 0;
    while (x < width) {
        if (available - k < 4) return -1;
        const uint8_t* p = block + k;
        k += 4;
        if (p[0] == 1 && p[1] == 1 && p[2] == 1) {
            if (x == 0) return -1;
            const int64_t count = shift >= 32 ? (p[3] ? INT64_MAX : 0) : int64_t{p[3]} << shift;
            if (count > width - x) return -1;
            for (int c = 0; c < 4; ++c) {
                float* component = row + int64_t{c} * width;
                for (int64_t i = 0; i < count; ++i) component[x + i] = component[x - 1];
            }
            x += count;
            if (shift < 32) shift += 8;
        } else {
            for (int c = 0; c < 4; ++c) row[int64_t{c} * width + x] = p[c];
            ++x;
            shift = 0;
        }
    }
    return static_cast<int64_t>(k);
}

// An XYZE pixel's X, Y, Z in place to its red, green and blue.
void ConvertPixel(float& x, float& y, float& z) {
    const float r = ConvertedValue(kXyzToRed, x, y, z);
    const float g = ConvertedValue(kXyzToGreen, x, y, z);
    const float b = ConvertedValue(kXyzToBlue, x, y, z);
    x = r, y = g, z = b;
}

// Stage one: one read of width*8+4 bytes and a seek per scanline, linear values (converted to
// red, green and blue when xyz), the maximum.
bool DecodePlanes(std::FILE* file, int32_t data_offset, int32_t width, int32_t height, bool xyz,
                  float* planes, float& maximum) {
    std::vector<uint8_t> block(size_t(width) * 8 + 4);
    maximum = 0.0f;
    int64_t position = data_offset;
    for (int32_t r = 0; r < height; ++r) {
        const size_t available = std::fread(block.data(), 1, block.size(), file);
        float* row = planes + int64_t{r} * 4 * width;
        const int64_t used = HasAdaptiveMarker(block.data(), available)
                                 ? DecodeAdaptiveRow(block.data(), available, width, row)
                                 : DecodeFlatRow(block.data(), available, width, row);
        if (used < 0) return false;
        const float* exponents = row + int64_t{3} * width;
        for (int32_t x = 0; x < width; ++x) {
            const float e = static_cast<float>(exponents[x] - 128.0);
            const float factor = static_cast<float>(std::pow(2.0, static_cast<double>(e)));
            float* v[3];
            for (int c = 0; c < 3; ++c) {
                v[c] = &row[int64_t{c} * width + x];
                *v[c] = *v[c] * factor;
            }
            if (xyz) ConvertPixel(*v[0], *v[1], *v[2]);
            for (int c = 0; c < 3; ++c)
                if (*v[c] > maximum) maximum = *v[c];
        }
        position += used;
        if (position > LONG_MAX) return false;
        std::fseek(file, static_cast<long>(position), SEEK_SET);
    }
    return true;
}

// The white point that lets clip percent of the pixels above 0 clip: each pixel's largest
// value, the (k + 1)-th largest of them with k = floor(N * clip / 100), the smallest past N.
float ClipMaximum(const float* planes, int32_t width, int32_t height, double clip) {
    std::vector<float> values;
    for (int32_t r = 0; r < height; ++r) {
        const float* row = planes + int64_t{r} * 4 * width;
        for (int32_t x = 0; x < width; ++x) {
            const float v = std::max({row[x], row[width + x], row[int64_t{2} * width + x]});
            if (v > 0.0f) values.push_back(v);
        }
    }
    if (values.empty()) return 0.0f;
    const double k = std::floor(static_cast<double>(values.size()) * clip / 100.0);
    if (k >= static_cast<double>(values.size()))
        return *std::min_element(values.begin(), values.end());
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(k);
    std::nth_element(values.begin(), at, values.end(), std::greater<float>());
    return *at;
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

int ReferenceDecode(Hdr& hdr, const ToneSettings& settings, uint32_t* out) {
    const double upper = settings.upper, ex = settings.ex, clip = settings.clip;
    if (!out) return 0;
    if (!hdr.file) return 0;
    if (hdr.pixel_format == PixelFormat::kOther) return -2;
    try {
        const int32_t width = hdr.width, height = hdr.height;
        std::fseek(hdr.file, hdr.data_offset, SEEK_SET);
        const int64_t pixels = int64_t{width} * height;
        // By division: two dimensions near 2^31 make pixels * 4 overflow 64 bits.
        if (width < 0 || height < 0 || pixels > INT32_MAX / 4) return -2;
        if (pixels * 16 > int64_t{PTRDIFF_MAX} || int64_t{width} * 8 + 4 > int64_t{PTRDIFF_MAX})
            return -2;
        // Zero-filled, so positions a short scanline leaves unwritten decode as black.
        std::shared_ptr<float[]> planes(new float[size_t(pixels) * 4]());
        float maximum;
        if (!DecodePlanes(hdr.file, hdr.data_offset, width, height,
                          hdr.pixel_format == PixelFormat::kXyze, planes.get(), maximum))
            return -2;
        if (!(upper > 0.0) && clip > 0.0) maximum = ClipMaximum(planes.get(), width, height, clip);
        WriteFrame(planes.get(), maximum, width, height, upper, ex, out);
        return width * height * 4;
    } catch (...) {
        return -2;
    }
}
