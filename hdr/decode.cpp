#include "hdr/decode.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

#include "hdr/clip.h"
#include "hdr/scanline.h"
#include "hdr/tone_map.h"

namespace {

// Bytes from offset to the end of the file; -1 when the size cannot be told (past the range of
// a 32-bit long), and then no bound is drawn from it.
int64_t BytesFrom(std::FILE* file, int32_t offset) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(file);
    return size < 0 ? -1 : std::max<int64_t>(int64_t{size} - offset, 0);
}

constexpr size_t kReadChunk = 256 * 1024;  // whole pages: one system call a read

// The image's data, the bytes after the header, read once: both passes decode this copy, so
// they see the same bytes even when another program rewrites the file meanwhile. It is read in
// chunks as the first pass needs them, which then finds them still in the processor's cache.
struct ImageData {
    // guess (the size measured before) sizes the buffer, one byte more so that a read that
    // fills it is not taken for the end; no more than limit bytes are ever read.
    ImageData(std::FILE* file, size_t guess, size_t limit)
        : file(file), limit(limit), capacity(guess < limit ? guess + 1 : limit) {
        bytes.reset(new uint8_t[capacity + kDataSlack]);
    }

    // Reads on from the file's position until wanted bytes are held, the file ends or limit is
    // reached. A file that grew since it was measured is read on in a larger buffer.
    void ReadTo(size_t wanted) {
        while (size < wanted && !ended) {
            if (size == capacity && !Grow()) break;
            const size_t asked = std::min(capacity - size, kReadChunk);
            const size_t got = std::fread(bytes.get() + size, 1, asked, file);
            size += got;
            ended = got < asked;  // end of file, or an error: what was read is all there is
        }
        std::memset(bytes.get() + size, 0, kDataSlack);
    }

    bool Grow() {
        if (capacity == limit) return false;  // all that a frame can use
        capacity = capacity > limit / 2 ? limit : capacity * 2;
        std::unique_ptr<uint8_t[]> larger(new uint8_t[capacity + kDataSlack]);
        std::memcpy(larger.get(), bytes.get(), size);
        bytes = std::move(larger);
        return true;
    }

    std::FILE* file;
    size_t limit;
    size_t capacity;
    std::unique_ptr<uint8_t[]> bytes;  // size bytes read, then kDataSlack zero bytes
    size_t size = 0;
    bool ended = false;
};

void Reached(const DecodeHook& hook, DecodeStep step) {
    if (hook) hook(step);
}

}  // namespace

int Hdr::Decode(double upper, double ex, uint32_t* out, double clip) {
    return DecodeFrame(*this, upper, ex, out, clip, FastestLookupPath(), nullptr);
}

// Two passes over the data read once, so the host's buffer is written only once every scanline
// is known good: the first checks every scanline and surveys the image, the second decodes again
// and writes the frame. Beyond the data, only a row, the tone table and (when clip decides
// the white point) the clip counts are held.
int DecodeFrame(Hdr& hdr, double upper, double ex, uint32_t* out, double clip, LookupPath path,
                const DecodeHook& hook) {
    if (!out) return 0;
    if (!hdr.file) return 0;
    try {
        const int32_t width = hdr.width, height = hdr.height;
        if (width < 0 || height < 0) return -2;
        // No rows, nothing to read or write, whatever the width: decided before any size limit,
        // so that every build agrees.
        if (height == 0) {
            std::fseek(hdr.file, hdr.data_offset, SEEK_SET);
            return 0;
        }
        // The byte count must fit the int result; compared by division, since two dimensions
        // near 2^31 make pixels * 4 overflow 64 bits.
        const int64_t pixels = int64_t{width} * height;
        if (pixels > INT32_MAX / 4) return -2;
        // Sizes the float-plane decoder could not address (16 bytes a pixel) stay refused, so
        // the result never depends on the decoder. This is the 32-bit address space's limit.
        if (pixels * 16 > int64_t{PTRDIFF_MAX} || MaxScanlineBytes(width) > int64_t{PTRDIFF_MAX})
            return -2;
        // A scanline with pixels takes at least 4 bytes (an adaptive header or a flat pixel):
        // a file too short for the rows its header claims fails before anything is allocated,
        // so a few bytes never cost the memory or time of the image they claim.
        const int64_t remaining = BytesFrom(hdr.file, hdr.data_offset);
        if (width > 0 && remaining >= 0 && remaining < int64_t{kPixelBytes} * height) return -2;
        Reached(hook, DecodeStep::kMeasured);

        // No scanline can reach past height of the largest ones, nor past a file offset that a
        // long holds (the limit of the file's seeks).
        const int64_t max_end = int64_t{LONG_MAX} - hdr.data_offset;
        const int64_t limit = std::min({MaxScanlineBytes(width) * height, max_end,
                                        int64_t{PTRDIFF_MAX} - int64_t{kDataSlack}});
        if (std::fseek(hdr.file, hdr.data_offset, SEEK_SET) != 0) return -2;
        const int64_t guess = remaining >= 0 ? std::min(remaining, limit) : int64_t{1} << 20;
        ImageData data(hdr.file, size_t(guess), size_t(limit));

        std::unique_ptr<uint8_t[]> row(new uint8_t[size_t(width) * kComponents + kRowSlack]);
        float factors[256];
        for (int e = 0; e < 256; ++e) factors[e] = ExponentFactor(e);
        ToneSurvey survey;
        const bool clipping = ClipApplies(upper, clip);
        PeakCounts peaks(clipping ? pixels : 0, clip);
        ScanlineReader first(nullptr, 0, width, max_end);
        for (int32_t r = 0; r < height && !first.Repeats(); ++r) {
            data.ReadTo(first.position + size_t(MaxScanlineBytes(width)));  // the whole window
            first.data = data.bytes.get();
            first.size = data.size;
            if (!first.Next(row.get())) return -2;
            SurveyRow(row.get(), width, factors, survey);
            if (clipping) CountRowPeaks(row.get(), width, peaks);
        }
        Reached(hook, DecodeStep::kSurveyed);
        if (clipping) survey.maximum = ClipWhitePoint(peaks, clip);

        std::unique_ptr<uint8_t[]> table(new uint8_t[256 * 256]);
        BuildToneTable(survey.seen, factors, WhiteScale(survey.maximum, upper),
                       static_cast<float>(ex), table.get());
        // The same bytes again, all known good: nothing below can fail.
        ScanlineReader second(data.bytes.get(), data.size, width, max_end);
        for (int32_t r = 0; r < height && !second.Repeats(); ++r) {
            second.Next(row.get());
            ToneMapRow(row.get(), width, table.get(), out + (int64_t{height} - 1 - r) * width,
                       path);
        }
        // Just past the last scanline, as a reader that went through the file would leave it.
        std::fseek(hdr.file, static_cast<long>(hdr.data_offset + int64_t(second.position)),
                   SEEK_SET);
        return width * height * 4;
    } catch (...) {
        return -2;
    }
}
