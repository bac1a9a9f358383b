#pragma once

// The image's data, the bytes after the header, and the reader that takes its scanlines one
// after the other.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "hdr/failure.h"
#include "hdr/format/format.h"
#include "hdr/image/data_block.h"

// The image's data read once from the file's position: both passes decode this copy, so they see
// the same bytes even when another program rewrites the file meanwhile. It is read in chunks as
// the first pass asks, which then finds them still in the processor's cache.
struct ImageData {
    // guess (the size measured before) sizes the buffer, one byte more so that a read that fills
    // it is not taken for the end; no more than limit bytes are ever read. Buffers come from
    // blocks where it lends them (none: the data's own); the file and blocks stay the caller's.
    ImageData(std::FILE* file, size_t guess, size_t limit, DataBlockSource* blocks);

    // Reads on until wanted bytes are held, the file ends or limit is reached. A file that grew
    // since it was measured is read on in a larger buffer (the smaller one kept when keeps_moved
    // is set). Writes nothing before size as it was.
    void ReadTo(size_t wanted);

    std::FILE* file;
    size_t limit;
    size_t capacity;
    DataBlockSource* blocks;
    DataBlock bytes;  // size bytes read, then kDataSlack zero bytes
    size_t size = 0;
    bool ended = false;
    std::function<void()> after_read;  // when set, runs after each read: a test's seam
    // Set while other threads decode from bytes held before a read: the buffers the data
    // left stay allocated, unchanged, until it ends.
    bool keeps_moved = false;
    std::vector<DataBlock> moved;

  private:
    bool Grow();
};

// Bytes of the data already held, kDataSlack zero bytes after them, that no read changes: what
// threads may decode from while the data is read on.
struct HeldBytes {
    const uint8_t* bytes;
    size_t size;
};

// Reads an image's scanlines one after the other from its data, pulling from the file the bytes
// each one needs.
struct ScanlineReader {
    ScanlineReader(ImageData& data, int32_t width) : data(data), width(width) {}

    // Decodes the next scanline into row (a buffer of kRowSlack bytes past its planes) and moves
    // past it. On failure (a damaged or truncated image) returns the limit it broke; the row is
    // partly written.
    Failure Next(const RowView& row);

    // NextHeld(row, held) without the row: moves past the scanline, or returns the limit it
    // would return (staying where it is), from the scanline's counts alone. Reads nothing but
    // held and writes nothing of the data: a thread other than the data's reader may scan
    // bytes held while the data is read on.
    Failure Skip(const HeldBytes& held);

    // Next from the bytes already held, reading nothing and writing nothing of the data: what
    // threads may call at once on data that a reader went through to its last scanline, and
    // which gives what Next gave there.
    Failure NextHeld(const RowView& row);

    // NextHeld from held alone (bytes of this reader's data held while it is read on), which
    // gives what Next gave for a scanline whose largest encoding lies within held, or held
    // ends where the data ended.
    Failure NextHeld(const RowView& row, const HeldBytes& held);

    // True once a scanline took no bytes (a flat one of width 0): every later one reads alike.
    bool Repeats() const { return repeats; }

    ImageData& data;
    int32_t width;
    size_t position = 0;  // where the next scanline starts
    bool repeats = false;

  private:
    size_t Window(size_t size) const;
    Failure Moved(Failure failure, size_t window, size_t used);
};
