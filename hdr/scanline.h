#pragma once

// Scanline decoding from a block of bytes already read from the file. A row is four planes
// of width bytes (R, G, B, E): the RGBE bytes of each pixel as stored.

#include <cstddef>
#include <cstdint>

// Bytes 0 and 1 equal 2 and 2 and the high bit of byte 2 clear: the adaptive form's marker.
bool HasAdaptiveMarker(const uint8_t* block, size_t available);

// Reads the adaptive run-length form: bytes 2-3 give the length, then R, G, B, E as run
// codes (> 128: code - 128 copies of one byte) and copies (<= 128: that many bytes).
// Returns the bytes the scanline occupied, or -1 when it breaks a limit: a length above
// width, a run or copy passing the end of its component, codes beyond the available bytes.
// On success positions from the length up to width are 0; on failure the row is partly written.
int64_t DecodeAdaptiveRow(const uint8_t* block, size_t available, int32_t width, uint8_t* row);

// Reads width plain 4-byte pixels, with the older run form: a pixel 1,1,1,n repeats the
// previous pixel n times, each further consecutive run shifting its count 8 bits more.
// Returns the bytes used, or -1 when the pixels pass the available bytes, a run has no
// earlier pixel in the scanline or passes width. On success every position of the row is set.
int64_t DecodeFlatRow(const uint8_t* block, size_t available, int32_t width, uint8_t* row);

// 2^(e - 128) for an exponent byte e: exact in float (2^-128 is a subnormal).
float ExponentFactor(int e);

// Returns a decoded row's largest R, G or B value (mantissa times its factor, as float; +inf
// where that overflows) and marks in seen the exponent byte of every pixel with a mantissa
// above 0, perhaps with a few others between them (which only cost tone table rows).
float SurveyRow(const uint8_t* row, int32_t width, const float* factors, bool* seen);
