#include "hdr/header/hdr.h"

#include <cstring>
#include <iostream>
#include <memory>
#include <new>

#include "hdr/header/resolution.h"

namespace {

constexpr unsigned kHeaderBlockSize = 65536;  // the header comes from one read of this much
constexpr int kMaxHeaderLines = 256;

// The header reader's diagnostic: the half-open byte range of each header line, line feed
// included, as "start,end" on a line of standard output, flushed at once.
void ReportHeaderLine(unsigned start, unsigned end) {
    std::cout << start << ',' << end << std::endl;
}

// The values the header's lines give. Only the resolution line, the last, is read (the header's
// rules: hdr/format/format.h); a line such as FORMAT= or EXPOSURE= would be read here, with its
// value kept beside width and height.
void ReadHeaderValues(const std::vector<std::string>& lines, int32_t& height, int32_t& width) {
    if (!lines.empty()) MatchResolution(lines.back(), height, width);
}

}  // namespace

Hdr::~Hdr() {
    if (file) std::fclose(file);
    file = nullptr;
}

int Hdr::Open(const char* path) {
    if (!path) return -1;
    std::shared_ptr<char[]> block;
    try {
        block = std::shared_ptr<char[]>(new char[kHeaderBlockSize]);
    } catch (...) {
        return -2;
    }
    file = std::fopen(path, "rb");
    if (file) {
        FileStamp stamp;
        if (GetFileStamp(file, stamp)) opened = stamp;
        const size_t n = std::fread(block.get(), 1, kHeaderBlockSize, file);
        ReadHeader(block.get(), static_cast<unsigned>(n));
    }
    return 1;
}

bool Hdr::Unchanged(uint64_t read_end, bool at_end) const {
    if (!opened) return true;
    FileStamp now;
    if (!file || !GetFileStamp(file, now) || now != *opened) return false;
    return !at_end || read_end == now.size;
}

int Hdr::ReadHeader(char* block, unsigned n) {
    try {
        unsigned start = 0;  // first byte of the current line
        unsigned scan = 0;
        bool short_line = false;
        for (int pass = 0; pass < kMaxHeaderLines; ++pass) {
            const void* lf = scan < n ? std::memchr(block + scan, '\n', n - scan) : nullptr;
            if (!lf) break;  // no further line in the block
            const unsigned p = static_cast<unsigned>(static_cast<const char*>(lf) - block);
            const unsigned end = p + 1;
            scan = end;
            // The line after the first short one is the resolution line, the header's last
            // (the header's rules: hdr/format/format.h).
            const bool stop = short_line;
            ReportHeaderLine(start, end);
            block[p] = '\0';
            lines.emplace_back(block + start);
            if (lines.back().size() <= 1) short_line = true;
            start = end;
            if (stop) break;
        }
        data_offset = static_cast<int32_t>(start);
        ReadHeaderValues(lines, height, width);
        return 1;
    } catch (...) {
        return -2;
    }
}
