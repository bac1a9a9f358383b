#pragma once

// How a file's EXPOSURE lines enter its white point. A Radiance writer that scales its pixels
// records the factor in EXPOSURE lines: a value in the file is the scene's value times their
// product. A white point given in the scene's units (the units of a file without such lines)
// therefore maps to the same picture in every file once it is multiplied by the file's own
// exposure, read from the header of the version of the file that is decoded.

#include "hdr/header/hdr.h"
#include "hdr/tone/channel.h"

// Radiance's luminous efficacy of equal-energy white, in lumens per watt: an XYZE file holds
// photometric values, this many times the radiometric ones an RGBE file would hold.
constexpr double kWhiteEfficacy = 179.0;

// The factor between hdr's values and the scene's: hdr.exposure, times kWhiteEfficacy (in
// double) for an XYZE file. May be +inf or 0 where the product leaves double's range.
double FileExposure(const Hdr& hdr);

// settings for a frame of hdr: with exposure_free_upper above 0, upper becomes
// exposure_free_upper * FileExposure(hdr) (in double) when that product is above 0 and finite,
// and stays settings.upper otherwise (as with EXPOSURE ignored); exposure_free_upper becomes 0,
// so a second call changes nothing. Without it, settings unchanged.
ToneSettings ExposedSettings(const ToneSettings& settings, const Hdr& hdr);
