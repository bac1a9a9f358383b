#pragma once

#include <string>

// A built-in scene for the tools: a sky gradient with a sun far brighter than the rest, as
// adaptive run-length RGBE bytes. frame shifts the sun, so a numbered series visibly moves.
std::string SampleScene(int width, int height, int frame = 0);

// The same scene written as XYZE (FORMAT=32-bit_rle_xyze): each pixel's red, green and blue
// taken to X, Y, Z under Radiance's standard primaries (rgbe::FromRgbAsXyz).
std::string SampleSceneXyze(int width, int height, int frame = 0);

// A room lit by one small lamp thousands of times brighter than the walls it lights, as a
// renderer would write it: with the white point at the image maximum the room is nearly black.
std::string LampScene(int width, int height);

// Image number image (0 to 59) of a sequence whose automatic white point flickers: a dim room
// in which a small glint far brighter than the rest comes and goes (four images in every
// twelve), and a window about 6 % of the picture, bright with daylight, drifts in from the
// right edge over images 20 to 35 and stays.
std::string LightsScene(int width, int height, int image);
