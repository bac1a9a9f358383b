#include "hdr/image/pre_read.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

namespace {

// Whether a frame of hdr reads its data at all: a frame fails before its first read on pixels of
// another kind, a negative size, no rows, or more pixels than its byte count holds or the
// address space can decode.
bool FrameReadsData(const Hdr& hdr) {
    const int64_t pixels = int64_t{hdr.width} * hdr.height;
    return hdr.pixel_format != PixelFormat::kOther && hdr.width >= 0 && hdr.height > 0 &&
           pixels <= INT32_MAX / 4 && pixels * 16 <= int64_t{PTRDIFF_MAX};
}

}  // namespace

bool ReadAhead(const char* path, int32_t width, int32_t height, DataBlockSource* blocks,
               const std::atomic<bool>& stop, PreRead& read) noexcept {
    try {
        Hdr hdr;
        hdr.reports_lines = false;
        hdr.Open(path);
        if (!hdr.file || !hdr.opened || hdr.width != width || hdr.height != height ||
            !FrameReadsData(hdr))
            return false;
        if (std::fseek(hdr.file, hdr.data_offset, SEEK_SET) != 0) return false;
        const int64_t limit = DataLimit(hdr.width, hdr.height, hdr.data_offset);
        const int64_t remaining =
            int64_t(std::min<uint64_t>(hdr.opened->size, INT64_MAX)) - int64_t{hdr.data_offset};
        ImageData data(hdr.file, size_t(std::clamp<int64_t>(remaining, 0, limit)), size_t(limit),
                       blocks);
        while (!data.ended && data.size < data.limit) {
            if (stop.load(std::memory_order_relaxed)) return false;
            data.ReadTo(data.size + 1);  // one read
        }
        if (!hdr.Unchanged(uint64_t(hdr.data_offset) + data.size, data.ended)) return false;
        read.stamp = *hdr.opened;
        read.data_offset = hdr.data_offset;
        read.width = hdr.width;
        read.height = hdr.height;
        read.bytes.emplace(std::move(data.bytes));
        read.size = data.size;
        read.ended = data.ended;
        read.adopted = false;
        return true;
    } catch (...) {
        return false;
    }
}

bool ReadOfVersion(const PreRead& read, const Hdr& hdr) {
    return read.bytes && hdr.opened && *hdr.opened == read.stamp &&
           hdr.data_offset == read.data_offset && hdr.width == read.width &&
           hdr.height == read.height;
}

void HoldData(std::optional<ImageData>& data, std::FILE* file, size_t guess, size_t limit,
              DataBlockSource* blocks, PreRead* ahead) {
    const bool adopts =
        ahead && ahead->bytes && ahead->size <= limit && (ahead->ended || ahead->size == limit);
    if (adopts) {
        data.emplace(file, limit, blocks, std::move(*ahead->bytes), ahead->size, ahead->ended);
        ahead->adopted = true;
    }
    // Released before a read of the frame's own, which may want the block they hold.
    if (ahead) ahead->bytes.reset();
    if (!adopts) data.emplace(file, guess, limit, blocks);
}
