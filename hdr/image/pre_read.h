#pragma once

// An image's data read before its frame asks for it (the plug-in reads the next image of a
// sequence ahead, on a thread of its own), and what lets a frame take it in place of its own
// read: the file's stamp and the header's values, which the frame's own opening must find again.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "hdr/header/hdr.h"
#include "hdr/image/data_block.h"
#include "hdr/image/image_data.h"
#include "platform/file_stamp.h"

// The data of one version of a file, read as a frame reads it (ImageData): from the header's data
// offset until the file ended or DataLimit was reached.
struct PreRead {
    FileStamp stamp;  // taken before the header was read, found again after the last read
    int32_t data_offset = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::optional<DataBlock> bytes;  // size bytes of data, then kDataSlack zero bytes; or none
    size_t size = 0;
    bool ended = false;    // the file ended at size; otherwise size is DataLimit's
    bool adopted = false;  // set by the frame that took the bytes in place of its own read
};

// Reads the data of the file at path before its frame, when its header gives width x height
// pixels that a frame would read: opens it without the header's report, takes its stamp, reads
// its data into blocks' buffers as ImageData does, then finds the stamp unchanged. Returns true
// with read set (read.adopted false); false, read untouched, when the file does not open or has
// no stamp, has another size, no rows, a size no frame reads or pixels of another kind, changed
// while read, or when stop was found set between two reads (each at most 256 KiB). Throws
// nothing.
bool ReadAhead(const char* path, int32_t width, int32_t height, DataBlockSource* blocks,
               const std::atomic<bool>& stop, PreRead& read) noexcept;

// Whether read holds the data of the version of the file that hdr opened: bytes held, the same
// stamp (Hdr::opened, which must be set), data offset, width and height.
bool ReadOfVersion(const PreRead& read, const Hdr& hdr);

// Sets data to the data of a frame read from file: ahead's bytes, where ahead is set and holds
// all that the frame reads (size at most limit, and the file's end or limit), marking ahead
// adopted; else a buffer of guess bytes to read into, lent by blocks (ImageData). ahead holds no
// bytes afterwards either way.
void HoldData(std::optional<ImageData>& data, std::FILE* file, size_t guess, size_t limit,
              DataBlockSource* blocks, PreRead* ahead);
