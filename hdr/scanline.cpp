#include "hdr/scanline.h"

bool HasAdaptiveMarker(const uint8_t* block, size_t available) {
    return available >= 3 && block[0] == 2 && block[1] == 2 && (block[2] & 0x80) == 0;
}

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

int64_t DecodeFlatRow(const uint8_t* block, size_t available, int32_t width, float* row) {
    size_t k = 0;
    int shift = 0;  // grows by 8 with each consecutive run pixel
    int64_t x = 0;
    while (x < width) {
        if (available - k < 4) return -1;
        const uint8_t* p = block + k;
        k += 4;
        if (p[0] == 1 && p[1] == 1 && p[2] == 1) {
            if (x == 0) return -1;
            // Past 32 bits of shift any non-zero count exceeds every width.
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
