#pragma once

#include <cstdint>
#include <string>

// Searches line for the resolution line's Y-first form (hdr/format/format.h); the place where
// other forms, X-first ones, would be matched. Radiance writes the numbers right-aligned in 8
// columns since 5.4, hence the runs of spaces. On the first match sets height and width and
// returns true; returns false, leaving both unchanged, when nothing matches or a number exceeds
// int.
bool MatchResolution(const std::string& line, int32_t& height, int32_t& width);
