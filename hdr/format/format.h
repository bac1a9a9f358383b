#pragma once

// The Radiance RGBE file as this decoder reads it: its header, then its scanlines; the constants
// of both and the view of a decoded row that every layer above works on.
//
// Header (Hdr::Open, Hdr::ReadHeader): text lines, each ended by a line feed, taken from one
// read of the file's first 64 KiB, at most 256 of them. Each line is kept in lines, cut at its
// first NUL; none is interpreted but the resolution line. The header ends with the line after
// the first line of at most one character (empty, or a lone carriage return with CRLF line
// ends): that one is the resolution line, and the scanlines start right after its line feed
// (data_offset). Where no such line comes within the block or the 256 lines, the last whole line
// read stands as the resolution line and the data starts after it.
//
// Resolution line (MatchResolution): the Y-first form anywhere in the line: a sign, Y or y, one
// or more spaces, digits, one space, a sign, X or x, one or more spaces, digits; the first
// number is the height, the second the width. The signs (the orientation) are not examined: the
// scanlines are shown in file order, the first at the top. Without a match, or with a number
// above int, width and height stay 0 (an image without rows).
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
// Every scanline is read in the adaptive form first, whatever its bytes 0 and 1 hold. When
// that breaks a limit, a scanline that starts with the marker is damaged, and any other is read
// in the flat form (as many tools write narrow images, and some write every image).
//
// Limits: a scanline is damaged, and its frame fails, when (the reason the decoder names)
//   - its adaptive length exceeds the width (kLengthAboveWidth);
//   - a run or copy passes the scanline's own length, even where it would stay within the width
//     (the format's reference reader calls that an overrun; kRunPastLength, kCopyPastLength);
//   - its codes or pixels need bytes beyond its window: the most a scanline of the width can
//     occupy (MaxScanlineBytes; kBeyondBytesRead), or fewer where the data ends (kFileEndsEarly);
//   - an old run comes first in its scanline (kOldRunFirst) or passes the width (kOldRunPastWidth).
// An unmarked scanline that breaks a limit in both forms reports the flat form's reason: once
// its adaptive reading fails it is read as flat, and reading unmarked bytes as adaptive was only
// a try. A marked one reports its adaptive reason, as it is never read flat.
//
// Where this reader departs from Radiance's own (freadcolrs in color.c, and its header reader):
//   - an adaptive length below the width is read, the rest of the row black; Radiance's reader
//     rejects every length but the width;
//   - the adaptive reading is tried on every scanline, unmarked bytes and any width included,
//     before the flat one; Radiance's reads an unmarked scanline, and every scanline of a width
//     below 8 or above 32767, as flat at once. So a flat scanline whose first pixel is
//     (0, 0, 0, 0) reads as an adaptive one of length 0: its row comes out black and the rows
//     after it are read from the wrong place;
//   - an old run that passes the width fails the frame, where Radiance's reader stops at the
//     width and ignores the rest of the run;
//   - an old run as a scanline's first pixel fails the frame, where Radiance's reader takes the
//     row as plain pixels;
//   - the header's first line ("#?RADIANCE") and its FORMAT line are not checked, and only the
//     Y-first resolution form is recognised, its orientation ignored; Radiance's reader checks
//     the format and honours all eight orientations.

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
