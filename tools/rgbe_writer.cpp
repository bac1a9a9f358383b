/*
 * Serialises Radiance RGBE images into in-memory byte strings: a text header, then one encoded
 * scanline per row, with WriteFile putting the finished bytes on disk. Image builds the header and
 * then calls Scanline once per row. Scanline dispatches on FileForm's encoding to the adaptive,
 * flat or older run-length packer. The width/height overloads fill a default FileForm and pass
 * height as the scanline count. FromFloat turns floats into shared-exponent pixels, and
 * FromRgbAsXyz first maps them through the matrix that RgbToXyzMatrix derives from the primaries.
 */
#include "tools/rgbe_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace rgbe {

std::string Header(int width, int height) {
    // Height is the scanline count (first) and width the pixels per scanline (second), matching
    // the default "-Y +X" line.
    return Header(FileForm{}, height, width);
}

namespace {

// Packs one component: runs of 4 or more equal values become run codes, the rest copies.
void PackComponent(const std::vector<uint8_t>& v, std::string& out) {
    const size_t n = v.size();
    size_t i = 0;
    while (i < n) {
        // The run length is capped at 127 so that its code, 128 + run, fits in one byte (at most
        // 255).
        size_t run = 1;
        while (i + run < n && run < 127 && v[i + run] == v[i]) ++run;
        // A run costs 2 bytes whatever its length, so shorter repeats are cheaper left inside a
        // copy.
        if (run >= 4) {
            out += static_cast<char>(128 + run);
            out += static_cast<char>(v[i]);
            i += run;
            continue;
        }
        // A copy that stops where the next run of 4 begins.
        size_t end = i;
        while (end < n && end - i < 128) {
            // Looks at most 4 values ahead, and a run of 4 starting at end stops the copy. For
            // example, 5 6 7 7 7 7 gives copy code 2 with 5, 6, then run code 132 with 7.
            size_t r = 1;
            while (end + r < n && r < 4 && v[end + r] == v[end]) ++r;
            if (r >= 4) break;
            ++end;
        }
        // The copy holds at least one value, because position i already failed the run test, so
        // this count is never 0.
        out += static_cast<char>(end - i);
        for (size_t k = i; k < end; ++k) out += static_cast<char>(v[k]);
        i = end;
    }
}

}  // namespace

std::string AdaptiveScanline(const std::vector<Pixel>& row) {
    // The 2, 2 marker is followed by the row length in big-endian order: a row of 300 gives 2, 2,
    // 1, 44.
    std::string out = {2, 2, static_cast<char>(row.size() >> 8),
                       static_cast<char>(row.size() & 255)};
    std::vector<uint8_t> component(row.size());
    // Every R value of the row goes out first, then all G, all B and all E, each packed on its
    // own; component is refilled for each pass.
    for (int c = 0; c < 4; ++c) {
        for (size_t x = 0; x < row.size(); ++x) {
            const Pixel& p = row[x];
            component[x] = c == 0 ? p.r : c == 1 ? p.g : c == 2 ? p.b : p.e;
        }
        PackComponent(component, out);
    }
    return out;
}

std::string FlatScanline(const std::vector<Pixel>& row) {
    std::string out;
    for (const Pixel& p : row) {
        out += static_cast<char>(p.r);
        out += static_cast<char>(p.g);
        out += static_cast<char>(p.b);
        out += static_cast<char>(p.e);
    }
    return out;
}

std::string OldRunsScanline(const std::vector<Pixel>& row) {
    std::string out;
    for (size_t x = 0; x < row.size();) {
        const Pixel& p = row[x];
        out += FlatScanline({p});
        // Each new pixel is written in full, and identical followers (compared over all 4 bytes)
        // become one marker 1, 1, 1, n - 1. Three equal pixels therefore take 8 bytes.
        size_t n = 1;
        while (x + n < row.size() && n < 256 && std::memcmp(&row[x + n], &p, 4) == 0) ++n;
        if (n > 1) out += std::string{1, 1, 1, static_cast<char>(n - 1)};
        x += n;
    }
    return out;
}

std::string Scanline(const std::vector<Pixel>& row, Encoding encoding) {
    switch (encoding) {
        case Encoding::kAdaptive:
            return AdaptiveScanline(row);
        case Encoding::kFlat:
            return FlatScanline(row);
        case Encoding::kOldRuns:
            return OldRunsScanline(row);
    }
    // This is reached only for a value outside the three enumerators, and it yields an empty
    // scanline.
    return {};
}

std::string Image(int width, int height, const std::vector<Pixel>& px, Encoding encoding) {
    FileForm form;
    form.encoding = encoding;
    return Image(form, height, width, px);
}

std::string ResolutionText(Resolution resolution, int first, int second) {
    // In the order of Resolution.
    static const char* const kAxes[][2] = {
        {"-Y", "+X"}, {"-Y", "-X"}, {"+Y", "+X"}, {"+Y", "-X"},
        {"+X", "+Y"}, {"+X", "-Y"}, {"-X", "+Y"}, {"-X", "-Y"},
    };
    const char* const* axes = kAxes[static_cast<int>(resolution)];
    // For example, kPlusXMinusY with 5, 3 gives "+X 5 -Y 3": the first number follows the first
    // axis.
    return std::string(axes[0]) + " " + std::to_string(first) + " " + axes[1] + " " +
           std::to_string(second);
}

const char* ResolutionName(Resolution resolution) {
    // In the order of Resolution.
    static const char* const kNames[] = {
        "minus-y-plus-x", "minus-y-minus-x", "plus-y-plus-x",  "plus-y-minus-x",
        "plus-x-plus-y",  "plus-x-minus-y",  "minus-x-plus-y", "minus-x-minus-y",
    };
    return kNames[static_cast<int>(resolution)];
}

std::string Header(const FileForm& form, int first, int second) {
    // This end closes every header line, the blank separator line and the resolution line alike.
    const std::string end = form.crlf ? "\r\n" : "\n";
    std::string out = "#?RADIANCE" + end;
    for (const std::string& line : form.lines) out += line + end;
    if (!form.format.empty()) out += "FORMAT=" + form.format + end;
    // The lone end after the last header line forms the empty line that separates the header from
    // the resolution line.
    return out + end + ResolutionText(form.resolution, first, second) + end;
}

std::string Image(const FileForm& form, int first, int second, const std::vector<Pixel>& px) {
    std::string out = Header(form, first, second);
    // px is read as first rows of second pixels, so it must hold at least first * second pixels.
    // Row y starts at y * second, e.g. row 2 of a 5-wide image starts at pixel 10.
    for (int y = 0; y < first; ++y) {
        const std::vector<Pixel> row(px.begin() + size_t(y) * second,
                                     px.begin() + size_t(y + 1) * second);
        out += Scanline(row, form.encoding);
    }
    return out;
}

Pixel FromFloat(float r, float g, float b) {
    const float m = std::fmax(r, std::fmax(g, b));
    // All-negative input also lands here and yields black.
    if (!(m > 0.0f)) return {0, 0, 0, 0};
    int e;
    std::frexp(m, &e);                      // m = f * 2^e with f in [0.5, 1)
    // For m = 1, frexp gives 0.5 and e = 1, so the byte is 121 and the step is 2^-7. A mantissa of
    // 128 then decodes as 128 * 2^(121 - 128) = 1.
    const int exponent_byte = e - 8 + 128;  // the largest mantissa then lies in [128, 256)
    // Values too small for the exponent byte become black, and values too large saturate to all
    // 255.
    if (exponent_byte < 0) return {0, 0, 0, 0};
    if (exponent_byte > 255) return {255, 255, 255, 255};
    const float step = std::ldexp(1.0f, e - 8);
    auto mantissa = [&](float v) {
        // floor truncates, so small components may drop to 0; the clamp keeps negatives at 0 and
        // the top within a byte.
        const float q = std::floor(v / step);
        return static_cast<uint8_t>(q < 0 ? 0 : q > 255 ? 255 : q);
    };
    return {mantissa(r), mantissa(g), mantissa(b), static_cast<uint8_t>(exponent_byte)};
}

std::array<std::array<double, 3>, 3> RgbToXyzMatrix() {
    // Each primary's X, Y, Z at Y = 1 (x/y, 1, z/y) is a column, scaled so that the three add up
    // to the white's (1, 1, 1): the scales solve columns * s = white, by Cramer's rule.
    const double x[3] = {0.640, 0.290, 0.150}, y[3] = {0.330, 0.600, 0.060};
    double c[3][3];
    for (int k = 0; k < 3; ++k) {
        // For red this gives 0.640/0.330 ≈ 1.94, then 1, and 0.030/0.330 ≈ 0.091.
        c[0][k] = x[k] / y[k];
        c[1][k] = 1.0;
        c[2][k] = (1.0 - x[k] - y[k]) / y[k];
    }
    const auto det = [](const double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double whole = det(c);
    std::array<std::array<double, 3>, 3> matrix;
    for (int k = 0; k < 3; ++k) {
        double replaced[3][3];
        std::memcpy(replaced, c, sizeof c);
        for (int row = 0; row < 3; ++row) replaced[row][k] = 1.0;
        const double scale = det(replaced) / whole;
        // The scaled columns add up to the white, so the Y row sums to 1 and FromRgbAsXyz(1, 1, 1)
        // gives X = Y = Z ≈ 1.
        for (int row = 0; row < 3; ++row) matrix[row][k] = c[row][k] * scale;
    }
    return matrix;
}

Pixel FromRgbAsXyz(float r, float g, float b) {
    // The matrix is recomputed on every call.
    const std::array<std::array<double, 3>, 3> m = RgbToXyzMatrix();
    float xyz[3];
    for (int row = 0; row < 3; ++row) {
        xyz[row] = static_cast<float>(m[row][0] * double{r} + m[row][1] * double{g} +
                                      m[row][2] * double{b});
    }
    return FromFloat(xyz[0], xyz[1], xyz[2]);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    // fclose acts as the deleter, so the file is closed on either return path; a failed open
    // leaves the pointer null.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!f) return false;
    // Returns true only when every byte was accepted; an empty string writes nothing and returns
    // true.
    return std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
}

}  // namespace rgbe
