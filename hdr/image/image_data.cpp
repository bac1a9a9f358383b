#include "hdr/image/image_data.h"

#include <algorithm>
#include <cstring>

#include "hdr/scanline/extent.h"
#include "hdr/scanline/scanline.h"

namespace {

constexpr size_t kReadChunk = 256 * 1024;  // whole pages: one system call a read

}  // namespace

ImageData::ImageData(std::FILE* file, size_t guess, size_t limit, DataBlockSource* blocks)
    : file(file),
      limit(limit),
      capacity(guess < limit ? guess + 1 : limit),
      blocks(blocks),
      bytes(capacity + kDataSlack, blocks) {
    std::memset(bytes.get(), 0, kDataSlack);
}

void ImageData::ReadTo(size_t wanted) {
    while (size < wanted && !ended) {
        if (size == capacity && !Grow()) break;
        const size_t asked = std::min(capacity - size, kReadChunk);
        const size_t got = std::fread(bytes.get() + size, 1, asked, file);
        size += got;
        ended = got < asked;  // end of file, or an error: what was read is all there is
        // Only bytes that no reader of what was held before may touch.
        std::memset(bytes.get() + size, 0, kDataSlack);
        if (after_read) after_read();
    }
}

bool ImageData::Grow() {
    if (capacity == limit) return false;  // all that a frame can use
    capacity = capacity > limit / 2 ? limit : capacity * 2;
    DataBlock larger(capacity + kDataSlack, blocks);
    std::memcpy(larger.get(), bytes.get(), size);
    std::memset(larger.get() + size, 0, kDataSlack);
    if (keeps_moved) moved.push_back(std::move(bytes));
    bytes = std::move(larger);
    return true;
}

Failure ScanlineReader::Next(const RowView& row) {
    // Each scanline sees what one read of its largest encoding at its offset would give.
    data.ReadTo(position + size_t(MaxScanlineBytes(width)));
    return NextHeld(row);
}

Failure ScanlineReader::Skip(const HeldBytes& held) {
    const size_t window = Window(held.size);
    const uint8_t* block = held.bytes + position;
    size_t used = 0;
    const Failure failure = HasAdaptiveMarker(block, window)
                                ? MeasureAdaptiveRow(block, window, width, used)
                                : MeasureFlatRow(block, window, width, used);
    return Moved(failure, window, used);
}

Failure ScanlineReader::NextHeld(const RowView& row) {
    return NextHeld(row, HeldBytes{data.bytes.get(), data.size});
}

Failure ScanlineReader::NextHeld(const RowView& row, const HeldBytes& held) {
    const size_t window = Window(held.size);
    const uint8_t* block = held.bytes + position;
    size_t used = 0;
    // The marker alone decides the form, as in Radiance's reader: a flat scanline may begin with
    // any pixel, (0, 0, 0, 0) too, that is not a marker.
    const Failure failure = HasAdaptiveMarker(block, window)
                                ? DecodeAdaptiveRow(block, window, row, used)
                                : DecodeFlatRow(block, window, row, used);
    return Moved(failure, window, used);
}

// The bytes this scanline may use: its largest encoding, or fewer where the data ends.
size_t ScanlineReader::Window(size_t size) const {
    return size_t(std::min<int64_t>(MaxScanlineBytes(width), int64_t(size - position)));
}

// Moves past a good scanline of used bytes; a failure stays where it is. Bytes beyond a window
// that the data's end cut short are bytes the file lacks.
Failure ScanlineReader::Moved(Failure failure, size_t window, size_t used) {
    if (failure == Failure::kBeyondBytesRead && int64_t(window) < MaxScanlineBytes(width))
        return Failure::kFileEndsEarly;
    if (failure != Failure::kNone) return failure;
    repeats = used == 0;
    position += used;
    return Failure::kNone;
}
