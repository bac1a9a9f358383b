#pragma once

// The value loop of XYZE frames: a converted row's float values to BGRA words through the
// frame's steps (hdr/tone/steps.h). The lookup loops of hdr/kernels/kernels.h index their
// tables by exponent byte and mantissa, which converted values do not have.

#include <cstdint>

#include "hdr/tone/steps.h"

// Writes out[0, width) from values as ConvertXyzRow writes them (red, green, blue planes of
// width floats, none negative nor NaN): each channel's byte ValueByte(steps, value).
void ToneMapValues(const float* values, int32_t width, const ChannelSteps& steps, uint32_t* out);
