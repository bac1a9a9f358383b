#include "hdr/scanline.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace {

// Writes count (at most 128) copies of value at dst, in 16-byte stores that may pass the count
// by up to 15 bytes: one store start-up instead of a string instruction's for each short run.
inline void FillRun(uint8_t* dst, uint8_t value, int64_t count) {
    const __m128i v = _mm_set1_epi8(static_cast<char>(value));
    for (int64_t i = 0; i < count; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
}

// Copies count (at most 128) bytes from src to dst in 16-byte moves that may load and store up
// to 15 bytes beyond the count.
inline void CopyRun(uint8_t* dst, const uint8_t* src, int64_t count) {
    for (int64_t i = 0; i < count; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
    }
}

}  // namespace

ScanlineReader::ScanlineReader(const uint8_t* data, size_t size, int32_t width, int64_t max_end)
    : data(data), size(size), width(width), max_end(max_end) {}

bool ScanlineReader::Next(uint8_t* row) {
    // Each scanline sees what one read of its largest encoding at its offset would give.
    const size_t available =
        size_t(std::min<int64_t>(MaxScanlineBytes(width), int64_t(size - position)));
    const uint8_t* block = data + position;
    int64_t used = DecodeAdaptiveRow(block, available, width, row);
    if (used < 0) {
        if (HasAdaptiveMarker(block, available)) return false;  // marked, so not flat: damaged
        used = DecodeFlatRow(block, available, width, row);
        if (used < 0) return false;
    }
    repeats = used == 0;
    position += size_t(used);
    return int64_t(position) <= max_end;  // beyond the caller's offset limit
}

bool HasAdaptiveMarker(const uint8_t* block, size_t available) {
    return available >= 3 && block[0] == kAdaptiveMarker && block[1] == kAdaptiveMarker &&
           (block[2] & kLengthHighBit) == 0;
}

int64_t DecodeAdaptiveRow(const uint8_t* block, size_t available, int32_t width, uint8_t* row) {
    if (available < kAdaptiveHeaderBytes) return -1;  // no room for the header
    const int64_t length = block[2] * 256 + block[3];
    if (length > width) return -1;  // longer than the image is wide
    size_t k = kAdaptiveHeaderBytes;
    for (int c = 0; c < kComponents; ++c) {
        uint8_t* component = row + int64_t{c} * width;
        int64_t m = 0;
        while (m < length) {
            if (k >= available) return -1;  // the code lies beyond the window
            const int code = block[k++];
            if (code > kRunBase) {
                const int64_t count = code - kRunBase;
                if (k >= available) return -1;      // the run's byte lies beyond the window
                if (m + count > length) return -1;  // overrun of the scanline's length
                FillRun(component + m, block[k++], count);
                m += count;
            } else {
                if (size_t(code) > available - k) return -1;  // the bytes lie beyond the window
                if (m + code > length) return -1;             // overrun of the scanline's length
                CopyRun(component + m, block + k, code);
                k += size_t(code);
                m += code;
            }
        }
        // The stores above may pass the length by 15 bytes; this clears what they passed too.
        // At width 0 the row may be null, which memset may not take even for no bytes.
        if (length < width) std::memset(component + length, 0, size_t(width - length));
    }
    return static_cast<int64_t>(k);
}

int64_t DecodeFlatRow(const uint8_t* block, size_t available, int32_t width, uint8_t* row) {
    size_t k = 0;
    int shift = 0;  // grows by kOldRunShiftStep with each consecutive run pixel
    int64_t x = 0;
    while (x < width) {
        if (available - k < kPixelBytes) return -1;  // the pixel lies beyond the window
        const uint8_t* p = block + k;
        k += kPixelBytes;
        if (p[0] == kOldRunByte && p[1] == kOldRunByte && p[2] == kOldRunByte) {
            if (x == 0) return -1;  // nothing before it in the scanline to repeat
            // Past 32 bits of shift any non-zero count exceeds every width.
            const int64_t count = shift >= 32 ? (p[3] ? INT64_MAX : 0) : int64_t{p[3]} << shift;
            if (count > width - x) return -1;  // the run passes the width
            for (int c = 0; c < kComponents; ++c) {
                uint8_t* component = row + int64_t{c} * width;
                std::memset(component + x, component[x - 1], size_t(count));
            }
            x += count;
            if (shift < 32) shift += kOldRunShiftStep;
        } else {
            for (int c = 0; c < kComponents; ++c) row[int64_t{c} * width + x] = p[c];
            ++x;
            shift = 0;
        }
    }
    return static_cast<int64_t>(k);
}
