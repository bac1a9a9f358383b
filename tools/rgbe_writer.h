#pragma once

// Builds Radiance RGBE (.hdr) files byte by byte: fixtures for the tests and the sample scene
// of the tools. Values use the decoder's scale: a component is mantissa * 2^(e - 128).

#include <cstdint>
#include <string>
#include <vector>

namespace rgbe {

struct Pixel {
    uint8_t r, g, b, e;
};

// "#?RADIANCE", a format line, an empty line and "-Y height +X width", each ended by "\n".
std::string Header(int width, int height);

// The adaptive run-length form: 2, 2, length (big-endian 16 bit), then R, G, B, E each as runs
// (code 128 + n, value) and copies (code n, n values), as the format's own writer packs them.
std::string AdaptiveScanline(const std::vector<Pixel>& row);

// Plain 4-byte pixels, no marker.
std::string FlatScanline(const std::vector<Pixel>& row);

// The format's older form: flat pixels, each repeat of the pixel before written as 1, 1, 1,
// count (up to 255 a marker), within the row. In both flat forms a pixel (1, 1, 1, n) reads as
// a run marker: the format has no way to write it.
std::string OldRunsScanline(const std::vector<Pixel>& row);

enum class Encoding {
    kAdaptive,  // AdaptiveScanline
    kFlat,      // FlatScanline
    kOldRuns,   // OldRunsScanline
};

// One scanline of row in encoding.
std::string Scanline(const std::vector<Pixel>& row, Encoding encoding);

// Header plus height scanlines of width pixels from px (row-major, first file row first).
std::string Image(int width, int height, const std::vector<Pixel>& px,
                  Encoding encoding = Encoding::kAdaptive);

// The shared-exponent pixel nearest to the given values (on the decoder's scale).
Pixel FromFloat(float r, float g, float b);

// Writes bytes to path in binary mode; false on failure.
bool WriteFile(const std::string& path, const std::string& bytes);

}  // namespace rgbe
