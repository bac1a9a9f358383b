#pragma once

// Builds Radiance RGBE (.hdr) files byte by byte: fixtures for the tests and the sample scene
// of the tools. Values use the decoder's scale: a component is mantissa * 2^(e - 128).

#include <array>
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

// Plain 4-byte pixels, no marker. Readers take a row of 8 to 32767 pixels whose first pixel is
// 2, 2 and a byte below 128 for the adaptive form; any other first pixel, (0, 0, 0, 0) too,
// starts a flat row.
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

// The format's eight resolution lines, named by their text: kMinusYPlusX writes "-Y A +X B".
// The first axis counts the scanlines (A), the second the pixels of each (B): with X first the
// scanlines are columns.
enum class Resolution {
    kMinusYPlusX,
    kMinusYMinusX,
    kPlusYPlusX,
    kPlusYMinusX,
    kPlusXPlusY,
    kPlusXMinusY,
    kMinusXPlusY,
    kMinusXMinusY,
};

// Every resolution line, in Resolution's order.
inline constexpr Resolution kResolutions[] = {
    Resolution::kMinusYPlusX, Resolution::kMinusYMinusX, Resolution::kPlusYPlusX,
    Resolution::kPlusYMinusX, Resolution::kPlusXPlusY,   Resolution::kPlusXMinusY,
    Resolution::kMinusXPlusY, Resolution::kMinusXMinusY,
};

// The line's name in fixture and seed file names: "minus-y-plus-x" for kMinusYPlusX, and so on.
const char* ResolutionName(Resolution resolution);

// The texts after "FORMAT=" of the format's two pixel kinds.
inline constexpr char kRgbeFormat[] = "32-bit_rle_rgbe";
inline constexpr char kXyzeFormat[] = "32-bit_rle_xyze";

// How a whole file is written; the defaults give the bytes of Header and Image above.
struct FileForm {
    std::string format = kRgbeFormat;  // the text after "FORMAT="; empty: no format line
    // Further header lines without their ends ("EXPOSURE=2"), in order, written before the
    // format line as the format's own tools write them.
    std::vector<std::string> lines;
    Resolution resolution = Resolution::kMinusYPlusX;
    bool crlf = false;  // every header line, the resolution line's included, ends in "\r\n"
    Encoding encoding = Encoding::kAdaptive;
};

// "-Y 3 +X 5" for kMinusYPlusX, 3, 5: the resolution line without its line end, the numbers in
// file order.
std::string ResolutionText(Resolution resolution, int first, int second);

// "#?RADIANCE", form's lines, its format line, an empty line and its resolution line for first
// scanlines of second pixels, each ended by form's line end.
std::string Header(const FileForm& form, int first, int second);

// Header(form, first, second) plus first scanlines of second pixels from px, in form's
// encoding; px holds the pixels in file order (scanline by scanline).
std::string Image(const FileForm& form, int first, int second, const std::vector<Pixel>& px);

// The shared-exponent pixel nearest to the given values (on the decoder's scale).
Pixel FromFloat(float r, float g, float b);

// The matrix that takes red, green and blue under Radiance's standard primaries (R 0.640/0.330,
// G 0.290/0.600, B 0.150/0.060, white 1/3, 1/3 with Y 1) to CIE X, Y, Z: rows X, Y, Z, computed
// in double from the chromaticities.
std::array<std::array<double, 3>, 3> RgbToXyzMatrix();

// The XYZE pixel (for a file whose format is kXyzeFormat) nearest to the given red, green and
// blue: X, Y and Z by RgbToXyzMatrix in double, each rounded to float, then FromFloat.
Pixel FromRgbAsXyz(float r, float g, float b);

// Writes bytes to path in binary mode; false on failure.
bool WriteFile(const std::string& path, const std::string& bytes);

}  // namespace rgbe
