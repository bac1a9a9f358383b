#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_stamp.h"

// What a file's pixels hold, by its FORMAT line.
enum class PixelFormat {
    kRgbe,   // "32-bit_rle_rgbe", or no FORMAT line: red, green, blue
    kXyze,   // "32-bit_rle_xyze": CIE X, Y, Z, converted to red, green and blue for display
    kOther,  // any other text: nothing this decoder can show
};

// One opened Radiance RGBE (.hdr) file (the format as read here: hdr/format/format.h). Always a
// local object of one host call: open it, read width/height or decode a frame, let it go (the
// destructor closes the file).
class Hdr {
  public:
    Hdr() = default;
    Hdr(const Hdr&) = delete;
    Hdr& operator=(const Hdr&) = delete;
    virtual ~Hdr();

    // Opens path for binary reading, takes the file's stamp (opened) and parses the header from
    // one read of its first 64 KiB. Returns -1 for a null path, -2 when the header block cannot
    // be allocated (no file opened), and 1 otherwise, including a file that cannot be opened
    // (file stays null, sizes stay 0).
    int Open(const char* path);

    // Whether the open file is still, as far as its stamp tells, the version that Open began to
    // read: the same size and last-write time, and, when a read of it met its end (at_end), a
    // length equal to read_end, the offset where that read ended. True when Open could not take
    // the stamp: then nothing can be told. A stamp cannot see every change (docs/rewrites.md): a
    // writer that overwrites in place and pauses leaves a file mixed in itself, stores through a
    // mapping can leave size and time as they were, and a large write can set the time before
    // its data lands.
    bool Unchanged(uint64_t read_end, bool at_end) const;

    // Splits block[0, n) into header lines (each consumed line feed becomes a NUL) by the
    // header's rules (at the top of hdr/format/format.h), sets lines, data_offset, and the
    // values the lines give (width/height from the resolution line when it matches). Writes
    // each line's byte range to standard output as it goes: that diagnostic is part of the
    // contract (ReportHeaderLine). Returns 1 when done, -2 when a failure was raised part way
    // (fields already set stay set).
    int ReadHeader(char* block, unsigned n);

    // Reads the file's data from data_offset once, decodes every scanline from that copy and
    // writes width*height 32-bit BGRA pixels, bottom-up, into out: the exact frame of the bytes
    // read, even if the file changes meanwhile. Returns the bytes written; 0 when out is null,
    // no file is open or there are no rows; -2 on any failure (allocation, damaged or truncated
    // data), with out untouched. Holds nothing once it returns.
    // With upper not above 0 and clip above 0, the white point lets clip percent of the pixels
    // clip (hdr/tone/clip.h) instead of being the image maximum. Defined beside the decoder it
    // calls, hdr/decode/decode.h's DecodeFrame, which also names the reason of a failure.
    int Decode(double upper, double ex, uint32_t* out, double clip = 0.0);

    std::FILE* file = nullptr;
    std::optional<FileStamp> opened;  // the file's stamp before its header was read
    int32_t data_offset = 0;
    std::vector<std::string> lines;
    int32_t width = 0;
    int32_t height = 0;
    // The value of the last line that begins "FORMAT=", white space (a carriage return
    // included) removed at both ends; empty without one.
    std::string format;
    PixelFormat pixel_format = PixelFormat::kRgbe;
    // 1.0 multiplied in file order, in double, by the value of each line that begins
    // "EXPOSURE=" (read by the settings' floating-point rule, TextToDouble) that is positive and
    // finite; the others are left out.
    double exposure = 1.0;
};
