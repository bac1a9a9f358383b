/*
 * Walks an adaptive or flat scanline's codes and pixels to find the bytes it occupies, or the
 * first limit it breaks, with the decoders' checks in their order but no row written.
 * MeasureAdaptiveRow reads the header's length, then runs MeasureComponent once for each of R, G,
 * B and E, carrying k from one component into the next. MeasureFlatRow counts plain pixels and old
 * runs against the width.
 */
#include "hdr/scanline/extent.h"

#include "hdr/format/format.h"

namespace {

// One component's codes from block[k, available) until they cover length values; k moves past
// them. The checks and their order are DecodeComponent's.
Failure MeasureComponent(const uint8_t* block, size_t available, int length, size_t& k) {
    const uint8_t* p = block + k;
    const uint8_t* const end = block + available;
    int left = length;
    while (left > 0) {
        if (p >= end) return Failure::kBeyondBytesRead;  // the code
        const int code = *p++;
        if (code > kRunBase) {
            if (p >= end) return Failure::kBeyondBytesRead;  // the run's byte
            // Code 130 covers 2 values; with 1 left it fails as past the length.
            if (code - kRunBase > left) return Failure::kRunPastLength;
            ++p;
            left -= code - kRunBase;
        } else {
            // Code 5 with 3 bytes before end fails as beyond the bytes read, before the length is
            // checked.
            if (size_t(code) > size_t(end - p)) return Failure::kBeyondBytesRead;
            if (code > left) return Failure::kCopyPastLength;
            p += code;
            left -= code;
        }
    }
    k = size_t(p - block);
    return Failure::kNone;
}

}  // namespace

Failure MeasureAdaptiveRow(const uint8_t* block, size_t available, int32_t width, size_t& used) {
    if (available < kAdaptiveHeaderBytes) return Failure::kBeyondBytesRead;  // the header
    // Big-endian: bytes 0x01, 0x2C give 300.
    const int length = block[2] * 256 + block[3];
    if (length > width) return Failure::kLengthAboveWidth;
    size_t k = kAdaptiveHeaderBytes;
    for (int c = 0; c < kComponents; ++c) {
        const Failure failure = MeasureComponent(block, available, length, k);
        if (failure != Failure::kNone) return failure;
    }
    used = k;
    return Failure::kNone;
}

Failure MeasureFlatRow(const uint8_t* block, size_t available, int32_t width, size_t& used) {
    size_t k = 0;
    int shift = 0;  // grows by kOldRunShiftStep with each consecutive run pixel
    int64_t x = 0;
    while (x < width) {
        // k never exceeds available, since each pixel is checked before k grows, so the
        // subtraction cannot wrap.
        if (available - k < kPixelBytes) return Failure::kBeyondBytesRead;  // the pixel
        const uint8_t* p = block + k;
        k += kPixelBytes;
        if (p[0] == kOldRunByte && p[1] == kOldRunByte && p[2] == kOldRunByte) {
            if (x == 0) return Failure::kOldRunFirst;
            // Shift runs 0, 8, 16, 24, 32: a third consecutive run pixel with E 3 counts 3 << 16.
            const int64_t count = shift >= 32 ? (p[3] ? INT64_MAX : 0) : int64_t{p[3]} << shift;
            if (count > width - x) return Failure::kOldRunPastWidth;
            x += count;
            if (shift < 32) shift += kOldRunShiftStep;
        } else {
            ++x;
            shift = 0;
        }
    }
    // used is set only on success; every failure leaves it untouched.
    used = k;
    return Failure::kNone;
}
