#include "hdr/scanline/scanline.h"

#include <emmintrin.h>

#include <cstring>

namespace {

// A run or copy stores kShortCode bytes, or kLongCode where its count passes kShortCode, in
// 16-byte moves that pass its count (a copy loads as many): one branch on the count, which short
// and long codes each predict, instead of a loop whose exit mispredicts where counts vary.
constexpr int kShortCode = 32;
constexpr int kLongCode = 128;  // the largest count
static_assert(kRowSlack >= kLongCode - kShortCode && kDataSlack >= kLongCode - kShortCode,
              "the slack covers the bytes a code moves past its count");

inline void Store16(uint8_t* dst, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v);
}

inline void Move16(uint8_t* dst, const uint8_t* src) {
    Store16(dst, _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
}

// Writes count copies of value at dst.
inline void FillRun(uint8_t* dst, uint8_t value, int count) {
    const __m128i v = _mm_set1_epi8(static_cast<char>(value));
    for (int i = 0; i < kShortCode; i += 16) Store16(dst + i, v);
    if (count > kShortCode)
        for (int i = kShortCode; i < kLongCode; i += 16) Store16(dst + i, v);
}

// Copies count bytes from src to dst.
inline void CopyRun(uint8_t* dst, const uint8_t* src, int count) {
    for (int i = 0; i < kShortCode; i += 16) Move16(dst + i, src + i);
    if (count > kShortCode)
        for (int i = kShortCode; i < kLongCode; i += 16) Move16(dst + i, src + i);
}

// One component of an adaptive scanline: codes from block[k, available) until length values
// are written at component; k moves past them. Pointers rather than indices and an int length: a
// loop that fits the 32-bit product's few registers.
Failure DecodeComponent(const uint8_t* block, size_t available, int length, uint8_t* component,
                        size_t& k) {
    const uint8_t* p = block + k;
    const uint8_t* const end = block + available;
    uint8_t* dst = component;
    uint8_t* const dst_end = component + length;
    while (dst < dst_end) {
        if (p >= end) return Failure::kBeyondBytesRead;  // the code
        const int code = *p++;
        if (code > kRunBase) {
            const int count = code - kRunBase;
            if (p >= end) return Failure::kBeyondBytesRead;  // the run's byte
            if (count > dst_end - dst) return Failure::kRunPastLength;
            FillRun(dst, *p++, count);
            dst += count;
        } else {
            if (size_t(code) > size_t(end - p)) return Failure::kBeyondBytesRead;
            if (code > dst_end - dst) return Failure::kCopyPastLength;
            CopyRun(dst, p, code);
            p += code;
            dst += code;
        }
    }
    k = size_t(p - block);
    return Failure::kNone;
}

}  // namespace

bool HasAdaptiveMarker(const uint8_t* block, size_t available) {
    return available >= 3 && block[0] == kAdaptiveMarker && block[1] == kAdaptiveMarker &&
           (block[2] & kLengthHighBit) == 0;
}

Failure DecodeAdaptiveRow(const uint8_t* block, size_t available, const RowView& row,
                          size_t& used) {
    if (available < kAdaptiveHeaderBytes) return Failure::kBeyondBytesRead;  // the header
    const int length = block[2] * 256 + block[3];
    if (length > row.width) return Failure::kLengthAboveWidth;
    size_t k = kAdaptiveHeaderBytes;
    for (int c = 0; c < kComponents; ++c) {
        uint8_t* component = row.Plane(c);
        const Failure failure = DecodeComponent(block, available, length, component, k);
        if (failure != Failure::kNone) return failure;
        // The stores may pass the length by up to kRowSlack bytes; this clears what they passed
        // too. At width 0 the row may be null, which memset may not take even for no bytes.
        if (length < row.width) std::memset(component + length, 0, size_t(row.width - length));
    }
    used = k;
    return Failure::kNone;
}

Failure DecodeFlatRow(const uint8_t* block, size_t available, const RowView& row, size_t& used) {
    size_t k = 0;
    int shift = 0;  // grows by kOldRunShiftStep with each consecutive run pixel
    int64_t x = 0;
    while (x < row.width) {
        if (available - k < kPixelBytes) return Failure::kBeyondBytesRead;  // the pixel
        const uint8_t* p = block + k;
        k += kPixelBytes;
        if (p[0] == kOldRunByte && p[1] == kOldRunByte && p[2] == kOldRunByte) {
            if (x == 0) return Failure::kOldRunFirst;  // nothing before it to repeat
            // Past 32 bits of shift any non-zero count exceeds every width.
            const int64_t count = shift >= 32 ? (p[3] ? INT64_MAX : 0) : int64_t{p[3]} << shift;
            if (count > row.width - x) return Failure::kOldRunPastWidth;
            for (int c = 0; c < kComponents; ++c)
                std::memset(row.Plane(c) + x, row.Plane(c)[x - 1], size_t(count));
            x += count;
            if (shift < 32) shift += kOldRunShiftStep;
        } else {
            for (int c = 0; c < kComponents; ++c) row.Plane(c)[x] = p[c];
            ++x;
            shift = 0;
        }
    }
    used = k;
    return Failure::kNone;
}
