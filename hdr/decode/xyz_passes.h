#pragma once

// The two passes of an XYZE image (hdr/tone/xyz.h): the scanlines are read as an RGBE image's,
// and each decoded row becomes its converted values before the survey and before the channel
// rule, a chunk at a time: in the first pass in the lanes the processor runs fastest
// (FastestXyzLanes), in the second in those of the frame's path (XyzLanesFor). A first
// pass that seeks only the largest value converts only the blocks that may exceed the largest
// so far (MayExceed); the second takes the words of pixels it has already mapped from a pixel
// cache (hdr/kernels/pixel_cache.h). Beyond the data, a pass holds only a row, a chunk's values,
// and the steps and the cache or, when clip decides the white point, the counts.

#include <cstddef>
#include <cstdint>

#include "hdr/failure.h"
#include "hdr/image/image_data.h"
#include "hdr/tone/channel.h"
#include "hdr/tone/xyz.h"

// The first pass over data's height scanlines of width pixels: checks each one and sets white
// to the image's own white point among the converted values: their largest, or where clip
// decides (ClipApplies) clip's value, found exactly with one more pass over the data, all of it
// then known good. Sets maximum to the largest value too when whole is true or clip does not
// decide. Returns the first scanline's failure, white then untouched; Failure::kNone otherwise.
Failure XyzFirstPass(ImageData& data, int32_t width, int32_t height, const ToneSettings& settings,
                     bool whole, float& maximum, float& white);

// The second pass: decodes data's height scanlines of width pixels again, all known good, and
// writes the frame, bottom-up, into out, each converted value's byte ChannelByte(value, scale,
// exponent), converted in lanes. Returns the bytes the scanlines occupied.
size_t WriteXyzFrame(ImageData& data, int32_t width, int32_t height, float scale, float exponent,
                     XyzLanes lanes, uint32_t* out);
