#pragma once

// The Radiance RGBE file as this decoder reads it: its header, then its scanlines; the constants
// of both and the view of a decoded row that every layer above works on.
//
// Header (Hdr::Open, Hdr::ReadHeader): text lines, each ended by a line feed, taken from one
// read of the file's first 64 KiB, at most 256 of them. Each line is kept in lines, cut at its
// first NUL. The first line ("#?RADIANCE") is not checked. The last line that begins "FORMAT="
// decides the pixels (Hdr::pixel_format): RGBE for "32-bit_rle_rgbe" or without such a line,
// XYZE for "32-bit_rle_xyze", white space and a carriage return around the text left out; any
// other text is another kind, and every frame of the file fails (kOtherFormat). The lines that
// begin "EXPOSURE=" are read for the exposure setting (Hdr::exposure). The header ends with the
// line after the first line of at most one character (empty, or a lone carriage return with
// CRLF line ends): that one is the resolution line, and the scanlines start right after its
// line feed (data_offset). Where no such line comes within the block or the 256 lines, the last
// whole line read stands as the resolution line and the data starts after it.
//
// Resolution line (MatchResolution): one of eight forms anywhere in the line: a sign, Y or X
// (either case), one or more spaces, digits, one space, a sign, the other letter, one or more
// spaces, digits. Whichever axis comes first, the first number counts the scanlines (the
// height) and the second the pixels of each (the width). The signs (the orientation) are not
// examined: the scanlines are shown in file order, the first at the top, each from its first
// pixel at the left. Without a match, or with a number above int, width and height stay 0 (an
// image without rows).
//
// A pixel is four bytes: the mantissas R, G, B and an exponent byte E shared by the three. A
// component's value is mantissa * 2^(E - kExponentBias): 256 times the format's own unit and
// without its half step, so a white point is given on this scale too. E = 0 is not special.
//
// Adaptive form: bytes 0 and 1 are the marker (2, 2), bytes 2 and 3 the scanline's length in
// pixels (big-endian; the high bit of byte 2 is clear in the marker). Then come the components
// R, G, B, E one after the other, each as codes that together cover exactly the length:
//   code > kRunBase:  a run, code - kRunBase copies of the one byte that follows (1 to 127);
//   code <= kRunBase: a copy of the next code bytes (0 to 128; a code of 0 covers nothing).
// A length below the width leaves the rest of the row black (every byte 0).
//
// Flat form: width plain pixels of four bytes. A pixel whose R, G and B are kOldRunByte (the
// older run form) repeats the previous pixel E times; each further run pixel right after it
// counts kOldRunShiftStep bits higher (E << 8, E << 16, ...), so a long run takes several.
//
// The marker alone decides a scanline's form, at any width: one whose bytes 0 and 1 are the
// marker and whose byte 2 has its high bit clear (HasAdaptiveMarker) is read in the adaptive
// form; any other, one whose first pixel is (0, 0, 0, 0) and one with fewer than 3 bytes left
// included, in the flat form.
//
// Limits: a scanline is damaged, and its frame fails, when (the reason the decoder names)
//   - its adaptive length exceeds the width (kLengthAboveWidth);
//   - a run or copy passes the scanline's own length, even where it would stay within the width
//     (the format's reference reader calls that an overrun; kRunPastLength, kCopyPastLength);
//   - its codes or pixels need bytes beyond its window: the most a scanline of the width can
//     occupy (MaxScanlineBytes; kBeyondBytesRead), or fewer where the data ends (kFileEndsEarly);
//   - an old run comes first in its scanline (kOldRunFirst) or passes the width (kOldRunPastWidth).
// A scanline reports the reason of the one form its marker chose: an unmarked scanline is never
// read as adaptive, so its reason is a flat one (a scanline cut short before its third byte
// too: kFileEndsEarly where the data ends there), and a marked one's is an adaptive one.
//
// Where this reader departs from Radiance's own (freadcolrs in color.c, and its header reader):
//   - an adaptive length below the width is read, the rest of the row black; Radiance's reader
//     rejects every length but the width;
//   - a scanline that begins with the marker is read as adaptive at a width below 8 or above
//     32767 too, where Radiance's reader reads every scanline as flat;
//   - an old run that passes the width fails the frame, where Radiance's reader stops at the
//     width and ignores the rest of the run;
//   - an old run as a scanline's first pixel fails the frame, where Radiance's reader takes the
//     row as plain pixels;
//   - the header's first line ("#?RADIANCE") is not checked: a file with any other first line
//     reads alike;
//   - the resolution line's signs are not examined: every image shows its scanlines in file
//     order, the first at the top, where Radiance's tools flip or turn the picture by them.

#include <cstddef>
#include <cstdint>

constexpr uint8_t kAdaptiveMarker = 2;      // bytes 0 and 1 of an adaptive scanline
constexpr uint8_t kLengthHighBit = 0x80;    // clear in byte 2 of the marker
constexpr size_t kAdaptiveHeaderBytes = 4;  // marker, marker, length high, length low
constexpr int kRunBase = 128;               // codes above it are runs, the others copies
constexpr size_t kPixelBytes = 4;           // R, G, B, E
constexpr int kComponents = 4;              // planes of a decoded row: R, G, B, E
constexpr uint8_t kOldRunByte = 1;          // R, G and B of a flat pixel that repeats
constexpr int kOldRunShiftStep = 8;         // each further run pixel counts this many bits higher
constexpr int kExponentBias = 128;

// The most an encoded scanline of width pixels can occupy: its header and, for each component,
// two bytes a value (runs of one).
constexpr int64_t MaxScanlineBytes(int32_t width) {
    return int64_t{width} * 2 * kComponents + int64_t{kAdaptiveHeaderBytes};
}

// Bytes a decoded row may be written past its 4 * width: a run or copy stores 32 bytes, or 128
// where its count passes 32, so up to 95 bytes past its end.
constexpr size_t kRowSlack = 96;
// Bytes after the data's end that a copy may load (and ignore), as many: they must be readable.
constexpr size_t kDataSlack = 96;

// A decoded row, or a stretch of one: four planes of width bytes, R, G, B, E, the bytes of each
// pixel as stored. Views only: the bytes belong to whoever made the row.
struct RowView {
    // The row in row[0, 4 * width), plane after plane, in a buffer of 4 * width + kRowSlack
    // bytes.
    RowView(uint8_t* row, int32_t width)
        : RowView(row, row + width, row + int64_t{2} * width, row + int64_t{3} * width, width) {}
    RowView(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* e, int32_t width)
        : r(r), g(g), b(b), e(e), width(width) {}

    // Pixels from to from + count - 1, which must lie within the row.
    RowView Slice(int32_t from, int32_t count) const {
        return RowView(r + from, g + from, b + from, e + from, count);
    }
    // Plane c: 0 R, 1 G, 2 B, 3 E.
    uint8_t* Plane(int c) const { return c == 0 ? r : c == 1 ? g : c == 2 ? b : e; }

    uint8_t* r;
    uint8_t* g;
    uint8_t* b;
    uint8_t* e;
    int32_t width;
};
