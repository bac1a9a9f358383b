#pragma once

// The frame decoder behind Hdr::Decode. Two passes over the image's data, read once, so the
// host's buffer is written only once every scanline is known good: the first checks every
// scanline and surveys the image (SurveyImage, which also serves a caller that wants only an
// image's own white point), the second decodes the same bytes again and writes the frame.
// Beyond the data, only a row, the tone table and (when clip decides the white point) the clip
// counts are held.

#include <cstdint>
#include <functional>
#include <optional>

#include "hdr/failure.h"
#include "hdr/hdr.h"
#include "hdr/scanline.h"
#include "hdr/tone_map.h"

// The points between the decoder's steps where a hook runs: a test rewrites the file there, as
// another program might while a frame is read.
enum class DecodeStep {
    kMeasured,  // the file's size is known, its data not yet read
    kSurveyed,  // the first pass has read the data into memory; the file is not read again
};
using DecodeHook = std::function<void(DecodeStep)>;

// What the first pass learns of an image.
struct ImageSurvey {
    std::optional<ImageData> data;  // the bytes after the header, read once; none without rows
    ToneSurvey tone;                // the largest value, the exponent bytes in use
    float white = 0.0f;             // the image's own white point: tone.maximum, or clip's value
};

// The first pass over hdr (which has an open file), with settings' clip: checks the image's size,
// reads its data once from data_offset, checks every scanline and fills survey. Returns
// Failure::kNone when every scanline is good (at once for an image without rows), else the
// reason. Writes no frame; the file's position is left anywhere. hook, when set, runs after each
// step.
Failure SurveyImage(Hdr& hdr, const ToneSettings& settings, ImageSurvey& survey,
                    const DecodeHook& hook = {});

// What a decode came to: the bytes written, or why it failed (then out is untouched).
struct DecodeOutcome {
    int bytes = 0;
    Failure failure = Failure::kNone;
};

// Hdr::Decode's contract with the reason of a failure: writes the width*height BGRA frame of
// hdr's data, bottom-up, into out; no bytes when out is null, hdr has no open file or the image
// no rows. The lookups take path (one that CanRun accepts); hook as in SurveyImage. Leaves the
// file just past the last scanline.
DecodeOutcome DecodeFrame(Hdr& hdr, const ToneSettings& settings, uint32_t* out,
                          LookupPath path = FastestLookupPath(), const DecodeHook& hook = {});

// The host's result for an outcome: its bytes, or -2 for any failure.
inline int HostResult(const DecodeOutcome& outcome) {
    return outcome.failure == Failure::kNone ? outcome.bytes : -2;
}
