#pragma once

#include <string>

// A rendered-looking room for timing frames: a textured brick wall lit by three lamps, their
// glowing bulbs, a dark alcove, and the per-pixel noise of a path tracer in every channel, as
// adaptive run-length RGBE bytes. Unlike the smooth scenes, few of its rows pack into runs, its
// exponent bytes change from pixel to pixel, and its file is about 3 to 4 bytes a pixel.
std::string NoisyScene(int width, int height);

// The same room as XYZE bytes (FORMAT=32-bit_rle_xyze): each pixel's red, green and blue as X, Y
// and Z (rgbe::FromRgbAsXyz).
std::string NoisySceneXyze(int width, int height);
