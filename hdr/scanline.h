#pragma once

// RGBE scanlines as this decoder reads them.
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
// Limits: a scanline is damaged, and its frame fails, when
//   - its adaptive length exceeds the width;
//   - a run or copy passes the scanline's own length, even where it would stay within the width
//     (the format's reference reader calls that an overrun);
//   - its codes or pixels need bytes beyond its window: the most a scanline of the width can
//     occupy (MaxScanlineBytes), or fewer where the data ends;
//   - an old run comes first in its scanline (nothing to repeat) or passes the width.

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

// Bytes a decoded row may be written past its 4 * width: runs and copies move 16 bytes at once.
constexpr size_t kRowSlack = 16;
// Bytes after the data's end that a copy may load (and ignore): they must be readable.
constexpr size_t kDataSlack = 16;

// Reads the scanlines of an image one after the other from its data held in memory (the bytes
// after the header, followed by kDataSlack readable bytes). A decoded row is four planes of
// width bytes, R, G, B, E: the bytes of each pixel as stored.
struct ScanlineReader {
    // data[0, size) is read; a scanline must end within max_end bytes of data (a file offset
    // limit of the caller). A caller that reads the data as it goes may set data and size
    // anew before each Next, as long as they hold the scanline's whole window or all the data.
    ScanlineReader(const uint8_t* data, size_t size, int32_t width, int64_t max_end);

    // Decodes the next scanline into row (4 * width + kRowSlack writable bytes) and moves past
    // it. False when it breaks a limit: a damaged or truncated image; the row is partly written.
    bool Next(uint8_t* row);

    // True once a scanline took no bytes (a flat one of width 0): every later one reads alike.
    bool Repeats() const { return repeats; }

    const uint8_t* data;
    size_t size;
    int32_t width;
    int64_t max_end;
    size_t position = 0;  // where the next scanline starts
    bool repeats = false;
};

// Bytes 0 and 1 are the marker and the high bit of byte 2 is clear.
bool HasAdaptiveMarker(const uint8_t* block, size_t available);

// Reads the adaptive form from block[0, available) into row. Returns the bytes the scanline
// occupied, or -1 when it breaks a limit. On success the positions from the length up to width
// are 0; on failure the row is partly written. Needs kDataSlack readable bytes after available.
int64_t DecodeAdaptiveRow(const uint8_t* block, size_t available, int32_t width, uint8_t* row);

// Reads the flat form, old runs included, from block[0, available) into row. Returns the bytes
// used, or -1 when it breaks a limit. On success every position of the row is set.
int64_t DecodeFlatRow(const uint8_t* block, size_t available, int32_t width, uint8_t* row);
