#include "hdr/header/hdr.h"

#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>

#include "hdr/header/resolution.h"
#include "settings/number_text.h"

namespace {

constexpr unsigned kHeaderBlockSize = 65536;  // the header comes from one read of this much
constexpr int kMaxHeaderLines = 256;

// The header reader's diagnostic: the half-open byte range of each header line, line feed
// included, as "start,end" on a line of standard output, flushed at once.
void ReportHeaderLine(unsigned start, unsigned end) {
    std::cout << start << ',' << end << std::endl;
}

bool StartsWith(const std::string& line, const char* key) {
    return line.compare(0, std::strlen(key), key) == 0;
}

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsWhiteSpace(text[begin])) ++begin;
    while (end > begin && IsWhiteSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

PixelFormat PixelFormatOf(const std::string& format) {
    if (format.empty() || format == "32-bit_rle_rgbe") return PixelFormat::kRgbe;
    if (format == "32-bit_rle_xyze") return PixelFormat::kXyze;
    return PixelFormat::kOther;
}

// The values the header's lines give: the size from the resolution line, the last; the pixel
// format and the exposure from the lines before it, as Radiance's reader takes them (a key at the
// very start of its line; the last FORMAT line counts; EXPOSURE lines multiply).
void ReadHeaderValues(Hdr& hdr) {
    const std::vector<std::string>& lines = hdr.lines;
    if (lines.empty()) return;
    MatchResolution(lines.back(), hdr.height, hdr.width);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (StartsWith(line, "FORMAT=")) {
            hdr.format = Trimmed(line.substr(7));
        } else if (StartsWith(line, "EXPOSURE=")) {
            const double value = TextToDouble(line.c_str() + 9);
            if (value > 0.0 && std::isfinite(value)) hdr.exposure *= value;
        }
    }
    hdr.pixel_format = PixelFormatOf(hdr.format);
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
        ReadHeaderValues(*this);
        return 1;
    } catch (...) {
        return -2;
    }
}
