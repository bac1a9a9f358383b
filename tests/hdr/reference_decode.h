#pragma once

// The straightforward decoder, kept as the reference that the fast one must equal byte for
// byte: every scanline into float planes (16 bytes a pixel), an XYZE pixel converted to red,
// green and blue as it is decoded, then three pow per pixel.

#include <cstdint>

#include "hdr/header/hdr.h"
#include "hdr/tone/channel.h"

// Same contract as Hdr::Decode, on an opened hdr: the bytes written; 0 when out is null or no
// file is open; -2 on any failure (allocation, damaged or truncated data, pixels of another
// format), out untouched.
// settings as in Hdr::Decode, clip's white point found by sorting the pixels' largest values.
int ReferenceDecode(Hdr& hdr, const ToneSettings& settings, uint32_t* out);
