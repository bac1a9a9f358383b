#pragma once

// The row lookups with AVX-512 VBMI byte permutes: 64 pixels at a time, each channel looked up
// in the 256-byte table row of an exponent byte held in four registers. Compiled for any x86
// processor; ToneMapRow runs it only where CanRun says the processor and its system support it.

#include <cstdint>

#include "hdr/scanline.h"

// ToneMapRow's lookups for the whole chunks of 64 pixels at the row's start; returns the pixels
// done (the rest of the row is the caller's).
int32_t ToneMapAvx512Vbmi(const RowPlanes& row, const uint8_t* table, uint32_t* out);
