/*
 * Converts a white point given in scene units into the decoded file's own units through its
 * exposure.
 */
#include "hdr/tone/exposure.h"

#include <cmath>

double FileExposure(const Hdr& hdr) {
    return hdr.pixel_format == PixelFormat::kXyze ? hdr.exposure * kWhiteEfficacy : hdr.exposure;
}

ToneSettings ExposedSettings(const ToneSettings& settings, const Hdr& hdr) {
    ToneSettings exposed = settings;
    // Cleared on every path, the early return included, so a second call changes nothing.
    exposed.exposure_free_upper = 0.0;
    if (!(settings.exposure_free_upper > 0.0)) return exposed;
    const double upper = settings.exposure_free_upper * FileExposure(hdr);
    if (upper > 0.0 && std::isfinite(upper)) exposed.upper = upper;
    return exposed;
}
