#pragma once

// A white point held steady over neighbouring images of a sequence (the "window" setting).
// While the white point is automatic, image i of the opened run shows the frame that `upper`
// set to W_i gives, W_i being the mean, in stops, of the white points w_j of the images
// i - N ... i + N of the run that can be surveyed (w_j: what image j alone gives, its maximum
// or its clip white point). The frame depends only on the files, never on the order of requests.
// With the exposure setting on, the white points are compared in the scene's units: W_i is the
// same mean of the w_j / E_j (E_j: image j's FileExposure), and image i is shown with
// W_i * E_i as its white point (hdr/tone/exposure.h).

#include <cstdint>
#include <functional>

#include "platform/file_stamp.h"

// Stops of a white point w > 0 on a piecewise-linear measure that is exact in double and the
// same in every build (no C runtime's logarithm): with w = f * 2^x, f in [0.5, 1),
// P(w) = (x - 1) + (2f - 1). A power of two gives its exponent.
double Stops(double white);

// The white point at p stops, the inverse of Stops: 2^floor(p) * (1 + (p - floor(p))).
double WhiteAtStops(double stops);

// True when a survey's white point takes part in a mean: above 0 and finite (an infinite one
// has no place on the measure).
bool Contributes(double white);

// W for image number of the run first ... last, with window images on each side: the mean of
// the Stops of the w_j that contribute, summed in double in increasing j and divided by their
// count, taken back by WhiteAtStops. survey(j) gives w_j (or w_j / E_j), or 0 when image j
// cannot be surveyed; it is asked only for the images of the run in the window, in increasing
// order. Returns 0 when none contributes.
double WindowWhitePoint(int32_t number, int32_t first, int32_t last, int32_t window,
                        const std::function<double(int32_t)>& survey);

// What a survey of one image gives.
struct ImageWhite {
    float white;      // w: the image's own white point, or 0 when it cannot be surveyed
    double exposure;  // E: its FileExposure, from the header surveyed; 1 when there is none
};

// Surveys the image at path as a neighbour, with the decoder's first pass (ImageWhitePoint)
// and without making a frame: sets survey.white to the image's own white point (its maximum, or
// with clip above 0 the clip white point), or to 0 when it cannot be surveyed (no file, no
// header, another width or height than given, a damaged scanline), and survey.exposure to the
// exposure of the header read (1 without a header). Returns false, white 0, on a failure that
// says nothing of the file (memory), which is therefore not to be remembered.
bool SurveyWhitePoint(const char* path, int32_t width, int32_t height, double clip,
                      ImageWhite& survey);

// One image's survey, used while its file keeps the stamp it had (GetFileStampAt). Plain fields
// only, the stamp's included, so that the handle stays a plain block.
struct SurveyEntry {
    int32_t used;    // 0: a free slot
    int32_t number;  // the image's number
    uint64_t size;   // the file's stamp when it was surveyed
    int64_t write_time;
    ImageWhite survey;  // w and E of the image
};

constexpr int kSurveyMemorySize = 64;

// A handle's memory of surveys, so that playing forward surveys about one new image a frame.
// Plain data inside the zero-filled handle (every slot free), released with it.
struct SurveyMemory {
    SurveyEntry entries[kSurveyMemorySize];
};

// Sets survey to the one remembered for number; false, survey untouched, when there is none or
// it was made of a file with another stamp.
bool Recall(const SurveyMemory& memory, int32_t number, const FileStamp& stamp, ImageWhite& survey);

// Remembers a survey of number, in its own slot, else a free one, else the slot of the image
// farthest from shown (the image whose frame is being made; the lowest slot among equals).
// The 2 * 30 + 1 images of the widest window therefore stay while one frame is made.
void Remember(SurveyMemory& memory, int32_t number, const FileStamp& stamp,
              const ImageWhite& survey, int32_t shown);

// The white points a frame is decoded with, as ToneSettings' upper and exposure_free_upper.
struct FrameWhite {
    double upper;                // the white point with EXPOSURE ignored
    double exposure_free_upper;  // with the exposure setting on, in the scene's units; else 0
};

struct InputHandle;

// The white points of frame's image for h. upper: W of that image from the w_j when the window
// applies (the white point automatic, window above 0, the image inside the opened run) and some
// image of the window contributes, surveying through h's memory; otherwise h's own upper.
// exposure_free_upper, with h's exposure setting on: W from the w_j / E_j where the window
// applies (0 when none contributes), otherwise h's own upper; 0 with the setting off.
FrameWhite FrameWhitePoint(InputHandle& h, int32_t frame);
