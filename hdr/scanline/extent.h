#pragma once

// A scanline's extent without its row: the bytes it occupies and the limit it breaks, from its
// codes' and pixels' counts alone, as hdr/scanline/scanline.h's decoders find them. Nothing is
// written: a scan that finds where each scanline starts, and whether all are good, costs a read
// of the data's counts.

#include <cstddef>
#include <cstdint>

#include "hdr/failure.h"

// DecodeAdaptiveRow's result for block[0, available) and a row of width pixels, without the
// row: Failure::kNone with used set to the bytes the scanline occupies, or the limit it breaks
// (used untouched). Reads only block[0, available).
Failure MeasureAdaptiveRow(const uint8_t* block, size_t available, int32_t width, size_t& used);

// DecodeFlatRow's result likewise, old runs included.
Failure MeasureFlatRow(const uint8_t* block, size_t available, int32_t width, size_t& used);
