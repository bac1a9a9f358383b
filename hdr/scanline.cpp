#include "hdr/scanline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

bool HasAdaptiveMarker(const uint8_t* block, size_t available) {
    return available >= 3 && block[0] == 2 && block[1] == 2 && (block[2] & 0x80) == 0;
}

int64_t DecodeAdaptiveRow(const uint8_t* block, size_t available, int32_t width, uint8_t* row) {
    if (available < 4) return -1;
    const int64_t length = block[2] * 256 + block[3];
    if (length > width) return -1;
    size_t k = 4;
    for (int c = 0; c < 4; ++c) {
        uint8_t* component = row + int64_t{c} * width;
        int64_t m = 0;
        while (m < length) {
            if (k >= available) return -1;
            const int code = block[k++];
            if (code > 128) {
                const int64_t count = code - 128;
                if (k >= available || m + count > length) return -1;
                std::memset(component + m, block[k++], size_t(count));
                m += count;
            } else {
                if (static_cast<size_t>(code) > available - k || m + code > length) return -1;
                std::memcpy(component + m, block + k, size_t(code));
                k += code;
                m += code;
            }
        }
        // A short scanline leaves the rest of its row black (exponent byte 0 included). At
        // width 0 the row may be null, which memset may not take even for no bytes.
        if (length < width) std::memset(component + length, 0, size_t(width - length));
    }
    return static_cast<int64_t>(k);
}

int64_t DecodeFlatRow(const uint8_t* block, size_t available, int32_t width, uint8_t* row) {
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
                uint8_t* component = row + int64_t{c} * width;
                std::memset(component + x, component[x - 1], size_t(count));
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

float ExponentFactor(int e) {
    return static_cast<float>(std::ldexp(1.0, e - 128));
}

float SurveyRow(const uint8_t* row, int32_t width, const float* factors, bool* seen) {
    const uint8_t* r = row;
    const uint8_t* g = row + width;
    const uint8_t* b = row + int64_t{2} * width;
    const uint8_t* e = row + int64_t{3} * width;
    // A pixel's largest mantissa m gives its largest value. A pixel with m = 0 is 0 under any
    // exponent byte (the tone table fills mantissa 0 in every row), so only pixels with m > 0
    // count. First loops of byte operations without branches, which the compiler vectorizes:
    // the smallest m, the range of exponent bytes.
    uint8_t low = 255, e_min = 255, e_max = 0;
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t m = std::max(r[x], std::max(g[x], b[x]));
        const uint8_t none = uint8_t(0 - (m == 0));  // all bits set when m is 0
        low = std::min(low, uint8_t(m | none));
        e_min = std::min(e_min, uint8_t(e[x] | none));
        e_max = std::max(e_max, uint8_t(e[x] & ~none));
    }
    // Writers keep m at 128 or more, so the values of one exponent byte lie in
    // [2^(e-121), 2^(e-120)): the largest value has the largest exponent byte and, among those,
    // the largest m. A narrow range may mark a few absent bytes, which costs only table rows.
    if (low >= 128 && e_max <= e_min + 16) {
        uint8_t top = 0;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t m = std::max(r[x], std::max(g[x], b[x]));
            top = std::max(top, uint8_t(m & (0 - (e[x] == e_max))));
        }
        for (unsigned v = e_min; v <= e_max; ++v) seen[v] = true;
        return static_cast<float>(top) * factors[e_max];
    }
    // Otherwise compare the values themselves. They are never negative or NaN, so their bit
    // patterns order like the values, and an integer maximum does not wait on a float one.
    uint32_t maximum = 0;
    for (int32_t x = 0; x < width; ++x) {
        seen[e[x]] = true;
        const uint8_t m = std::max(r[x], std::max(g[x], b[x]));
        const float v = static_cast<float>(m) * factors[e[x]];
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        maximum = std::max(maximum, bits);
    }
    float v;
    std::memcpy(&v, &maximum, sizeof v);
    return v;
}
