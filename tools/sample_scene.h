#pragma once

#include <string>

// A built-in scene for the tools: a sky gradient with a sun far brighter than the rest, as
// adaptive run-length RGBE bytes. frame shifts the sun, so a numbered series visibly moves.
std::string SampleScene(int width, int height, int frame = 0);

// A room lit by one small lamp thousands of times brighter than the walls it lights, as a
// renderer would write it: with the white point at the image maximum the room is nearly black.
std::string LampScene(int width, int height);
