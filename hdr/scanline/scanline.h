#pragma once

// The scanline decoders: the bytes of one encoded scanline to one decoded row, in the forms and
// with the limits of hdr/format/format.h. Nothing here reads a file or knows the image.

#include <cstddef>
#include <cstdint>

#include "hdr/failure.h"
#include "hdr/format/format.h"

// Bytes 0 and 1 are the marker and the high bit of byte 2 is clear.
bool HasAdaptiveMarker(const uint8_t* block, size_t available);

// Reads the adaptive form from block[0, available) into row and sets used to the bytes the
// scanline occupied. On success the positions from the length up to the width are 0; on failure
// returns the limit it broke, the row partly written. Needs kDataSlack readable bytes after
// available, and row a buffer of kRowSlack bytes past its planes.
Failure DecodeAdaptiveRow(const uint8_t* block, size_t available, const RowView& row, size_t& used);

// Reads the flat form, old runs included, from block[0, available) into row and sets used. On
// success every position of the row is set; on failure returns the limit it broke.
Failure DecodeFlatRow(const uint8_t* block, size_t available, const RowView& row, size_t& used);
