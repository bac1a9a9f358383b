#pragma once

// The frame decoder behind Hdr::Decode. Two passes over the image's data, read once, so the
// host's buffer is written only once every scanline is known good: the first checks every
// scanline and surveys the image (SurveyImage, which also serves a caller that wants only an
// image's own white point), the second decodes the same bytes again and writes the frame.
// Beyond the data (in the block hdr/kept_block.h keeps between frames), only a row, the tone
// tables and (when clip decides the white point) the clip counts are held.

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
    kDataRead,  // one read of the data (at most 256 KiB) has returned; more may follow
    kSurveyed,  // the first pass has read the data and found the file unchanged; it is not
                // read again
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
// reason; Failure::kFileChanged, whatever the bytes gave, when the file changed since Open
// began to read it (Hdr::Unchanged, asked after the last read). Writes no frame; the file's
// position is left anywhere. hook, when set, runs after each step.
Failure SurveyImage(Hdr& hdr, const ToneSettings& settings, ImageSurvey& survey,
                    const DecodeHook& hook = {});

// An image's own white point alone, as a neighbour in a sequence is surveyed: SurveyImage's
// checks and result, with white set to its survey.white (0 on failure), but without what only a
// frame needs (when clip decides the white point, the rest of the tone survey) and without
// keeping the data.
Failure ImageWhitePoint(Hdr& hdr, const ToneSettings& settings, float& white);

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

// A frame of the file at path of width x height pixels, as a host asks for it: opens the file
// (Hdr::Open) and decodes it with DecodeFrame. A file that changed while it was read is read
// once more from the start, header included: the new version, complete, is the one to show.
// Fails, out untouched, as DecodeFrame does, with kFileChanged when the file changed during
// both readings, and with kOtherSize when its header gives another size (a file that cannot be
// opened gives 0 x 0). hook as in SurveyImage, in both readings.
DecodeOutcome DecodeFile(const char* path, int32_t width, int32_t height,
                         const ToneSettings& settings, uint32_t* out,
                         LookupPath lookup = FastestLookupPath(), const DecodeHook& hook = {});

// The host's result for an outcome: its bytes, or -2 for any failure.
inline int HostResult(const DecodeOutcome& outcome) {
    return outcome.failure == Failure::kNone ? outcome.bytes : -2;
}
