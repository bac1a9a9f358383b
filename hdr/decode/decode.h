#pragma once

// The frame decoder, the top of the decoder library, and behind Hdr::Decode. Two passes over the
// image's data, read once, so the host's buffer is written only once every scanline is known
// good: the first checks every scanline and surveys the image (SurveyImage, which also serves a
// caller that wants only an image's own white point), the second decodes the same bytes again
// and writes the frame. A large frame's rows are split into bands, both passes of each on a
// thread of its own, after a scan that checks every scanline (DecodeFrame's threads). It keeps
// nothing between calls: beyond the data (in a block its caller may lend), only a row for each
// band, the tone tables and (when clip decides the white point) the clip counts of each band are
// held while it runs; threads its caller may lend too. XYZE images take passes of their own
// (hdr/decode/xyz_passes.h), on one thread.

#include <cstdint>
#include <functional>
#include <optional>

#include "hdr/failure.h"
#include "hdr/decode/team.h"
#include "hdr/header/hdr.h"
#include "hdr/image/data_block.h"
#include "hdr/image/image_data.h"
#include "hdr/path/lookup_path.h"
#include "hdr/tone/channel.h"
#include "hdr/tone/survey.h"

// The points between the decoder's steps where a hook runs: a test rewrites the file there, as
// another program might while a frame is read.
enum class DecodeStep {
    kMeasured,  // the file's size is known, its data not yet read
    kDataRead,  // one read of the data (at most 256 KiB) has returned; more may follow
    kSurveyed,  // the first pass has read the data and found the file unchanged; it is not
                // read again
};
using DecodeHook = std::function<void(DecodeStep)>;

// How many threads a frame's rows are decoded on (the threads argument of DecodeFile and
// DecodeFrame): kAutoThreads lets the frame's size and the processor decide; 1 to
// kMaxFrameThreads splits an RGBE image's rows into as many bands (fewer where it has fewer rows),
// each on a thread of its own where one can be started, whatever its size. An XYZE image, an image
// without pixels and a survey alone take one. Every count gives the same frame and failure.
constexpr int kAutoThreads = 0;
constexpr int kMaxFrameThreads = 8;

// What a decode came to: the bytes written, or why it failed (then out is untouched).
struct DecodeOutcome {
    int bytes = 0;
    Failure failure = Failure::kNone;
};

// A frame of the file at path of width x height pixels, as a host asks for it: opens the file
// (Hdr::Open) and decodes it with DecodeFrame. A file that changed while it was read is read
// once more from the start, header included: the new version, complete, is the one to show.
// Fails, out untouched, as DecodeFrame does, with kFileChanged when the file changed during
// both readings, and with kOtherSize when its header gives another size (a file that cannot be
// opened gives 0 x 0). hook and blocks as in SurveyImage, in both readings; threads and
// kept_threads as in DecodeFrame. A white point in the scene's units (settings.exposure_free_upper)
// takes the EXPOSURE lines of the version read.
DecodeOutcome DecodeFile(const char* path, int32_t width, int32_t height,
                         const ToneSettings& settings, uint32_t* out,
                         LookupPath lookup = FastestLookupPath(), const DecodeHook& hook = {},
                         DataBlockSource* blocks = nullptr, int threads = kAutoThreads,
                         ThreadSource* kept_threads = nullptr);

// Hdr::Decode's contract with the reason of a failure: writes the width*height BGRA frame of
// hdr's data, bottom-up, into out; no bytes when out is null, hdr has no open file or the image
// no rows. The lookups take path (one that CanRun accepts; FramePath decides the loop); hook
// and blocks as in SurveyImage. Leaves the file just past the last scanline. The white point is
// ExposedSettings(settings, hdr)'s (hdr/tone/exposure.h), as in SurveyImage and ImageWhitePoint.
// threads (kAutoThreads, or 1 to kMaxFrameThreads) splits the rows among threads: lent by
// kept_threads where it lends them, else started and joined within the call. A failure is then
// still the first bad scanline's in file order.
DecodeOutcome DecodeFrame(Hdr& hdr, const ToneSettings& settings, uint32_t* out,
                          LookupPath path = FastestLookupPath(), const DecodeHook& hook = {},
                          DataBlockSource* blocks = nullptr, int threads = kAutoThreads,
                          ThreadSource* kept_threads = nullptr);

// What the first pass learns of an image.
struct ImageSurvey {
    std::optional<ImageData> data;  // the bytes after the header, read once; none without rows
    ToneSurvey tone;                // the largest value, the exponent bytes in use (RGBE only)
    float white = 0.0f;             // the image's own white point: tone.maximum, or clip's value
};

// The first pass over hdr (which has an open file), with settings' clip: checks the image's size,
// reads its data once from data_offset, checks every scanline and fills survey. Returns
// Failure::kNone when every scanline is good (at once for an image without rows), else the
// reason; Failure::kFileChanged, whatever the bytes gave, when the file changed since Open
// began to read it (Hdr::Unchanged, asked after the last read). Writes no frame; the file's
// position is left anywhere. hook, when set, runs after each step. The data's buffer is lent by
// blocks where it can (it stays blocks' own), else allocated; survey.data holds it.
Failure SurveyImage(Hdr& hdr, const ToneSettings& settings, ImageSurvey& survey,
                    const DecodeHook& hook = {}, DataBlockSource* blocks = nullptr);

// An image's own white point alone, as a neighbour in a sequence is surveyed: SurveyImage's
// checks and result, with white set to its survey.white (0 on failure), but without what only a
// frame needs (when clip decides the white point, the rest of the tone survey) and without
// keeping the data. blocks as in SurveyImage.
Failure ImageWhitePoint(Hdr& hdr, const ToneSettings& settings, float& white,
                        DataBlockSource* blocks = nullptr);

// The host's result for an outcome: its bytes, or -2 for any failure.
inline int HostResult(const DecodeOutcome& outcome) {
    return outcome.failure == Failure::kNone ? outcome.bytes : -2;
}
