#pragma once

#include <cstdint>
#include <string>

// Searches line for a resolution of the Y-first form: a sign, Y or y, one or more spaces,
// digits, one space, a sign, X or x, one or more spaces, digits. The signs (orientation)
// are not examined. Radiance writes the numbers right-aligned in 8 columns since 5.4,
// hence the runs of spaces. On the first match sets height and width and returns true;
// returns false, leaving both unchanged, when nothing matches or a number exceeds int.
bool MatchResolution(const std::string& line, int32_t& height, int32_t& width);
