#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "hdr/hdr.h"
#include "hdr/scanline.h"
#include "hdr/tone_map.h"

namespace {

constexpr size_t kChunk = 64 * 1024;  // bytes read at once beyond one scanline's window

// Serves each scanline the bytes that one read of `window` bytes at its offset would give
// (the window, or fewer where the file ends), from large reads instead of one per scanline.
struct ScanlineReader {
    ScanlineReader(std::FILE* file, size_t window)
        : file(file), window(window), buffer(window + kChunk) {}

    void Rewind(int32_t offset) {
        std::fseek(file, offset, SEEK_SET);
        begin = end = 0;
        at_end = false;
    }

    // The bytes from the current scanline's offset; sets available to how many there are.
    const uint8_t* Peek(size_t& available) {
        if (end - begin < window && !at_end) {
            std::memmove(buffer.data(), buffer.data() + begin, end - begin);
            end -= begin;
            begin = 0;
            const size_t wanted = buffer.size() - end;
            const size_t got = std::fread(buffer.data() + end, 1, wanted, file);
            end += got;
            at_end = got < wanted;  // end of file, or an error: what was read is all there is
        }
        available = std::min(window, end - begin);
        return buffer.data() + begin;
    }

    std::FILE* file;
    size_t window;
    std::vector<uint8_t> buffer;
    size_t begin = 0, end = 0;
    bool at_end = false;
};

// Decodes the next scanline into row (planes R, G, B, E of width bytes) and moves past it.
// False when it breaks a limit: a damaged file.
bool NextScanline(ScanlineReader& reader, int32_t width, uint8_t* row, int64_t& position) {
    size_t available;
    const uint8_t* block = reader.Peek(available);
    int64_t used = DecodeAdaptiveRow(block, available, width, row);
    if (used < 0) {
        // Flat scanlines carry no marker; a marked scanline that breaks a limit is damaged.
        if (HasAdaptiveMarker(block, available)) return false;
        used = DecodeFlatRow(block, available, width, row);
        if (used < 0) return false;
    }
    reader.begin += size_t(used);
    position += used;
    return position <= LONG_MAX;  // a seek offset is a long (32 bits on Windows)
}

// Bytes from offset to the end of the file; -1 when the size cannot be told (past the range of
// a 32-bit long), and then no bound is drawn from it.
int64_t BytesFrom(std::FILE* file, int32_t offset) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(file);
    return size < 0 ? -1 : std::max<int64_t>(int64_t{size} - offset, 0);
}

}  // namespace

// Two passes over the file, so the host's buffer is written only once every scanline is known
// good and nothing larger than a row, a read chunk and the tone table is held: the first finds
// the maximum and the exponent bytes in use, the second decodes again and writes the frame.
int Hdr::Decode(double upper, double ex, uint32_t* out) {
    if (!out) return 0;
    if (!file) return 0;
    try {
        // The byte count must fit the int result. Sizes the float-plane decoder could not
        // address (16 bytes a pixel) stay refused, so the result never depends on the decoder.
        const int64_t pixels = int64_t{width} * height;
        // Compared by division: two dimensions near 2^31 make pixels * 4 overflow 64 bits.
        if (width < 0 || height < 0 || pixels > INT32_MAX / 4) return -2;
        // No rows: nothing to write, whatever the width, in the 32-bit build as in the 64-bit one.
        if (height == 0) {
            std::fseek(file, data_offset, SEEK_SET);
            return 0;
        }
        if (pixels * 16 > int64_t{PTRDIFF_MAX} || int64_t{width} * 8 + 4 > int64_t{PTRDIFF_MAX})
            return -2;
        // A scanline with pixels takes at least 4 bytes (an adaptive header or a flat pixel):
        // a file too short for the rows its header claims fails before anything is allocated,
        // so a few bytes never cost the memory or time of the image they claim.
        const int64_t remaining = BytesFrom(file, data_offset);
        if (width > 0 && remaining >= 0 && remaining < int64_t{4} * height) return -2;
        // The most a scanline can occupy; no read can give more than the file holds.
        int64_t window = int64_t{width} * 8 + 4;
        if (remaining >= 0) window = std::min(window, remaining);
        ScanlineReader reader(file, size_t(window));
        std::vector<uint8_t> row(size_t(width) * 4);
        float factors[256];
        for (int e = 0; e < 256; ++e) factors[e] = ExponentFactor(e);

        bool seen[256] = {};
        float maximum = 0.0f;
        int64_t position = data_offset;
        reader.Rewind(data_offset);
        for (int32_t r = 0; r < height; ++r) {
            const int64_t start = position;
            if (!NextScanline(reader, width, row.data(), position)) return -2;
            maximum = std::max(maximum, SurveyRow(row.data(), width, factors, seen));
            // A scanline of no bytes (a flat one of width 0) leaves every later one the same
            // bytes, which decode alike and write nothing.
            if (position == start) break;
        }

        std::vector<uint8_t> table(256 * 256);
        BuildToneTable(seen, factors, WhiteScale(maximum, upper), static_cast<float>(ex),
                       table.data());
        position = data_offset;
        reader.Rewind(data_offset);
        for (int32_t r = 0; r < height; ++r) {
            // The same bytes again; only a file changed in between could fail here.
            const int64_t start = position;
            if (!NextScanline(reader, width, row.data(), position)) return -2;
            ToneMapRow(row.data(), width, table.data(), out + (int64_t{height} - 1 - r) * width);
            if (position == start) break;
        }
        std::fseek(file, static_cast<long>(position), SEEK_SET);  // just past the last scanline
        return width * height * 4;
    } catch (...) {
        return -2;
    }
}
