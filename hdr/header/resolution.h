#pragma once

#include <cstdint>
#include <string>

// Searches line for a resolution line (hdr/format/format.h): a sign, an axis letter, spaces,
// digits, one space, a sign, the other axis letter, spaces, digits. Radiance writes the numbers
// right-aligned in 8 columns since 5.4, hence the runs of spaces. Whichever axis comes first,
// the first number counts the scanlines (height: each scanline is a row, in file order) and the
// second their pixels (width). On the leftmost match sets height and width and returns true;
// returns false, leaving both unchanged, when nothing matches or a number exceeds int.
bool MatchResolution(const std::string& line, int32_t& height, int32_t& width);
