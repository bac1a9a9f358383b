#pragma once

#include <string>

// A built-in scene for the tools: a sky gradient with a sun far brighter than the rest, as
// adaptive run-length RGBE bytes. frame shifts the sun, so a numbered series visibly moves.
std::string SampleScene(int width, int height, int frame = 0);
