// The decoder on arbitrary bytes as a file: Hdr::Open, then Hdr::Decode with a few white points
// and exponents into a frame with guard words on both sides.
//
// Contract held: the result is -2 (or 0 for an empty frame) with the buffer untouched, or
// width * height * 4 with every pixel's alpha 255; a second decode gives the same frame; an
// exponent of 0 gives only white pixels; a header that claims more scanlines than the bytes
// after it can hold (each takes at least 4) fails without touching or allocating the frame.
// Frames with pixels must also equal, byte for byte, those of the float-plane reference decoder
// of the tests, and the scalar lookups must give the frame of the fastest ones; rows decoded in
// bands on several threads give the frame and failure of one band. The harness itself
// only decodes frames of up to kMaxPixels (the caller owns a frame that large); beyond that it
// checks only the refusal just described.

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "hdr/decode/decode.h"
#include "tests/hdr/reference_decode.h"
#include "tests/support/guarded_frame.h"

namespace {

constexpr int64_t kMaxPixels = 1 << 16;

// The default, a white point with a linear curve, and the degenerate ones (a NaN white point
// with a negative exponent, a white point whose reciprocal overflows single precision), and
// clip white points (a few pixels, half, every pixel) beside a fixed one it must not change.
constexpr ToneSettings kExtra[] = {
    {1.0, 1.0},         {std::numeric_limits<double>::quiet_NaN(), -0.5},
    {1e-39, 2.2},       {-1.0, 1e9},
    {0.0, 0.4545, 1.0}, {std::numeric_limits<double>::quiet_NaN(), 1.0, 50.0},
    {-1.0, 2.2, 100.0}, {1.0, 1.0, 10.0}};

// The file lives in memory; its path is that of an open descriptor.
const std::string& WriteInput(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("fuzz_decode.hdr", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(ftruncate(fd, 0) == 0);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
        FUZZ_CHECK(n > 0);
        done += size_t(n);
    }
    return path;
}

struct Decoded {
    int result;
    std::vector<uint32_t> frame;  // empty unless the decode succeeded
    Failure failure;              // the reason, where DecodeFrame named it
    bool operator==(const Decoded& o) const { return result == o.result && frame == o.frame; }
};

// Decodes into a guarded frame (with Hdr::Decode, or on the given lookup path and threads) and
// checks the contract.
Decoded DecodeChecked(Hdr& hdr, ToneSettings t, int64_t pixels, const LookupPath* path = nullptr,
                      int threads = kAutoThreads) {
    GuardedFrame buffer{size_t(pixels)};
    uint32_t* out = buffer.data();
    const DecodeOutcome outcome =
        path ? DecodeFrame(hdr, t, out, *path, {}, nullptr, threads) : DecodeOutcome{};
    const int result = path ? HostResult(outcome) : hdr.Decode(t.upper, t.ex, out, t.clip);
    FUZZ_CHECK(buffer.GuardsIntact());
    if (result == -2 || result == 0) {
        FUZZ_CHECK(result == -2 || pixels == 0);
        FUZZ_CHECK(buffer.Untouched());
        return {result, {}, outcome.failure};
    }
    FUZZ_CHECK(result == pixels * 4);
    const std::vector<uint32_t> frame = buffer.Words();
    for (uint32_t w : frame) {
        FUZZ_CHECK(w >> 24 == 0xFF);
        if (static_cast<float>(t.ex) == 0.0f) FUZZ_CHECK(w == 0xFFFFFFFF);
    }
    return {result, frame, outcome.failure};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The header reader reports every line on standard output.
    FUZZ_CHECK(std::freopen("/dev/null", "w", stdout) != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = WriteInput(data, size);
    Hdr hdr;
    FUZZ_CHECK(hdr.Open(path.c_str()) == 1);
    FUZZ_CHECK(hdr.file != nullptr);
    FUZZ_CHECK(hdr.width >= 0 && hdr.height >= 0);
    FUZZ_CHECK(hdr.data_offset >= 0 && size_t(hdr.data_offset) <= size);
    FUZZ_CHECK(hdr.lines.size() <= 256);

    const int64_t pixels = int64_t{hdr.width} * hdr.height;
    const int64_t after_header = int64_t(size) - hdr.data_offset;
    if (pixels > kMaxPixels) {
        if (hdr.width > 0 && after_header < int64_t{4} * hdr.height) {
            // Refused before the frame is touched: the guard words alone stand in for it.
            GuardedFrame guard(0);
            FUZZ_CHECK(hdr.Decode(0.0, 0.4545, guard.data()) == -2);
            FUZZ_CHECK(guard.Untouched());
        }
        return 0;
    }

    const Decoded first = DecodeChecked(hdr, {0.0, 0.4545}, pixels);
    if (pixels > 0 && after_header < int64_t{4} * hdr.height) FUZZ_CHECK(first.result == -2);
    // Every decode starts again at data_offset, and only the tone mapping depends on the
    // white point and exponent.
    FUZZ_CHECK(DecodeChecked(hdr, {0.0, 0.4545}, pixels) == first);
    FUZZ_CHECK(DecodeChecked(hdr, {0.0, 0.0}, pixels).result == first.result);
    const ToneSettings extra = kExtra[size % (sizeof kExtra / sizeof kExtra[0])];
    const Decoded fast = DecodeChecked(hdr, extra, pixels);
    FUZZ_CHECK(fast.result == first.result);
    const LookupPath scalar = LookupPath::kScalar;
    const Decoded one_band = DecodeChecked(hdr, extra, pixels, &scalar, 1);
    FUZZ_CHECK(one_band == fast);
    const Decoded bands = DecodeChecked(hdr, extra, pixels, &scalar, 2 + int(size % 7));
    FUZZ_CHECK(bands == one_band);
    FUZZ_CHECK(bands.failure == one_band.failure);
    // The reference reads every claimed row, so it runs only where rows take bytes.
    if (pixels > 0) {
        std::vector<uint32_t> reference(size_t(pixels), kGuardWord);
        const int result = ReferenceDecode(hdr, extra, reference.data());
        FUZZ_CHECK(result == fast.result);
        if (result > 0) FUZZ_CHECK(reference == fast.frame);
    }
    return 0;
}
