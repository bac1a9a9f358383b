/*
 * Holds a sequence's white point steady by averaging neighbouring images' white points in stops.
 * FrameWhitePoint maps a frame to its image number and runs WindowWhitePoint with a callback that
 * surveys each image through Surveyed. Surveyed first looks in the handle's SurveyMemory, keyed on
 * image number and file stamp (Recall). Only on a miss does it run the decoder's first pass
 * (SurveyWhitePoint) and store the result (Remember). With exposure on, a second WindowWhitePoint
 * pass replays the surveys recorded by the first pass instead of surveying again.
 */
#include "plugin/window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "hdr/decode/decode.h"
#include "hdr/header/hdr.h"
#include "hdr/tone/exposure.h"
#include "plugin/input.h"
#include "plugin/kept_block.h"

bool SurveyWhitePoint(const char* path, int32_t width, int32_t height, double clip,
                      ImageWhite& survey) {
    // Reset first, so every early return leaves white 0 and exposure 1.
    survey = {0.0f, 1.0};
    Hdr hdr;
    if (hdr.Open(path) != 1) return false;  // no header block: memory, not the file
    survey.exposure = FileExposure(hdr);
    // A missing file or another size still returns true with white 0, so Surveyed remembers that
    // result under the file's stamp.
    if (!hdr.file || hdr.width != width || hdr.height != height) return true;
    ToneSettings settings;  // upper 0: the image's own white point
    settings.clip = clip;
    return ImageWhitePoint(hdr, settings, survey.white, &ModuleKeptBlock()) != Failure::kRaised;
}

double Stops(double white) {
    int x = 0;
    const double f = std::frexp(white, &x);
    // For 6 = 0.75 * 2^3, x is 3 and f is 0.75, giving 2 + 0.5 = 2.5 stops; WhiteAtStops(2.5)
    // gives 1.5 * 2^2 = 6 back.
    return double(x - 1) + (2.0 * f - 1.0);
}

double WhiteAtStops(double stops) {
    const double whole = std::floor(stops);
    return std::ldexp(1.0 + (stops - whole), int(whole));
}

bool Contributes(double white) {
    return white > 0.0 && std::isfinite(white);
}

double WindowWhitePoint(int32_t number, int32_t first, int32_t last, int32_t window,
                        const std::function<double(int32_t)>& survey) {
    // Computed in 64 bits so number ± window cannot overflow, then clamped to the run's ends;
    // number 2, first 1, window 3 gives from 1.
    const int32_t from = int32_t(std::max(int64_t{first}, int64_t{number} - window));
    const int32_t to = int32_t(std::min(int64_t{last}, int64_t{number} + window));
    double sum = 0.0;
    int count = 0;
    for (int64_t j = from; j <= to; ++j) {
        const double white = survey(int32_t(j));
        if (!Contributes(white)) continue;
        sum += Stops(white);
        ++count;
    }
    // 0 tells the caller no image contributed, so it falls back to its own upper.
    return count > 0 ? WhiteAtStops(sum / double(count)) : 0.0;
}

bool Recall(const SurveyMemory& memory, int32_t number, const FileStamp& stamp,
            ImageWhite& survey) {
    for (const SurveyEntry& e : memory.entries) {
        if (e.used && e.number == number) {
            // A stale stamp means a resurvey; Remember then overwrites this same slot, because it
            // matches number.
            if (e.size != stamp.size || e.write_time != stamp.write_time) return false;
            survey = e.survey;
            return true;
        }
    }
    return false;
}

void Remember(SurveyMemory& memory, int32_t number, const FileStamp& stamp,
              const ImageWhite& survey, int32_t shown) {
    SurveyEntry* slot = nullptr;
    int64_t farthest = -1;
    for (SurveyEntry& e : memory.entries) {
        if (e.used && e.number == number) {
            slot = &e;
            break;
        }
        // A free slot counts as infinitely far, so it wins over any used slot; the strict
        // comparison keeps the lowest slot among equal distances.
        const int64_t distance = e.used ? std::llabs(int64_t{e.number} - shown) : INT64_MAX;
        if (distance > farthest) {
            farthest = distance;
            slot = &e;
        }
    }
    *slot = {1, number, stamp.size, stamp.write_time, survey};
}

namespace {

// Image j's survey for a frame of image shown, through h's memory; w 0 and E 1 when its file
// is missing.
ImageWhite Surveyed(InputHandle& h, int32_t j, int32_t shown) {
    char path[kPathSize];
    FileStamp stamp;
    ImageWhite image = {0.0f, 1.0};
    if (!ImageFilePath(h.sequence, j, path) || !GetFileStampAt(path, stamp))
        return image;  // missing: nothing to remember
    if (Recall(h.surveys, j, stamp, image)) return image;
    // A false result (a memory failure) is not remembered, so the image is tried again at the next
    // request.
    if (SurveyWhitePoint(path, h.bitmap.biWidth, h.bitmap.biHeight, h.settings.clip, image))
        Remember(h.surveys, j, stamp, image, shown);
    return image;
}

}  // namespace

FrameWhite FrameWhitePoint(InputHandle& h, int32_t frame) {
    const Settings& s = h.settings;
    const Sequence& run = h.sequence;
    const FrameWhite own = {s.upper, s.exposure ? s.upper : 0.0};
    // An explicit upper above 0, a window of 0, or an empty run keeps the handle's own white
    // points.
    if (s.upper > 0.0 || s.window <= 0 || run.frame_count < 1) return own;
    int32_t number = 0;
    if (!FrameImageNumber(run, s.dupnum, frame, number)) return own;
    const int64_t last = int64_t{run.first_number} + run.frame_count - 1;
    if (number < run.first_number || number > last) return own;
    // Each image of the window is surveyed once: the mean in the scene's units asks for the
    // same images in the same order.
    std::vector<ImageWhite> surveys;
    const auto survey = [&h, number, &surveys](int32_t j) {
        surveys.push_back(Surveyed(h, j, number));
        return double(surveys.back().white);
    };
    const double white =
        WindowWhitePoint(number, run.first_number, int32_t(last), s.window, survey);
    // Here s.upper is not above 0, so the fallback stays automatic.
    FrameWhite frame_white = {white > 0.0 ? white : s.upper, 0.0};
    if (!s.exposure) return frame_white;
    size_t next = 0;
    // The second pass asks for the same images in the same order, so next steps through surveys in
    // lockstep; the third image of the window reads surveys[2].
    const auto exposure_free = [&surveys, &next](int32_t) {
        const ImageWhite& image = surveys[next++];
        return double(image.white) / image.exposure;
    };
    frame_white.exposure_free_upper =
        WindowWhitePoint(number, run.first_number, int32_t(last), s.window, exposure_free);
    return frame_white;
}
