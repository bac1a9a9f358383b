// Writes the seed corpora of the fuzz targets into <folder>/decode, /paths and /settings:
// small files from our own RGBE writer, and path and number texts of every kind the
// ordinary tests name.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/rgbe_writer.h"

namespace {

namespace fs = std::filesystem;
using rgbe::Pixel;

// Builds width x height pixels row by row, x fastest, so pixel (x, y) sits at index y * width + x.
// Red is x + 1 and never 0, green grows by 3 a row, and blue is (x * y) % 7 + 0.5. For example, x
// = 2 and y = 1 give (3, 3, 2.5).
std::vector<Pixel> Gradient(int width, int height) {
    std::vector<Pixel> px;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            px.push_back(rgbe::FromFloat(float(x + 1), float(y * 3), float((x * y) % 7) + 0.5f));
    return px;
}

// The same gradient, with its rows forced to the flat encoding.
std::string Flat(int width, int height) {
    return rgbe::Image(width, height, Gradient(width, height), rgbe::Encoding::kFlat);
}

// The same gradient, with the encoding left to rgbe::Image's own default.
std::string Adaptive(int width, int height) {
    return rgbe::Image(width, height, Gradient(width, height));
}

// first scanlines of second pixels of the gradient, in form.
std::string Written(const rgbe::FileForm& form, int first, int second) {
    // The form-taking rgbe::Image takes the row count first, so the gradient is built as second
    // wide by first high. Written(xyze, 3, 12) gives 3 scanlines of 12 pixels.
    return rgbe::Image(form, first, second, Gradient(second, first));
}

// The forms the format's own tools write beyond "-Y H +X W" and the adaptive rows: flat rows
// that start black, XYZE pixels, the seven other resolution lines, EXPOSURE lines.
std::vector<std::pair<std::string, std::string>> OtherFormSeeds() {
    using rgbe::Resolution;
    // With width 9, indices 0 and 9 are the first pixels of the two rows, so each row starts with
    // a black pixel.
    std::vector<Pixel> black_first = Gradient(9, 2);
    black_first[0] = black_first[9] = {0, 0, 0, 0};
    rgbe::FileForm flat;
    flat.encoding = rgbe::Encoding::kFlat;
    rgbe::FileForm xyze;
    xyze.format = rgbe::kXyzeFormat;
    rgbe::FileForm exposure;
    // These become extra header lines of the file.
    exposure.lines = {"EXPOSURE=2", "EXPOSURE=0.5"};
    // Starts from the EXPOSURE lines and then changes every other part of the form as well.
    rgbe::FileForm everything = exposure;
    everything.format = rgbe::kXyzeFormat;
    everything.resolution = Resolution::kMinusXPlusY;
    everything.crlf = true;
    everything.encoding = rgbe::Encoding::kFlat;
    std::vector<std::pair<std::string, std::string>> seeds = {
        {"flat-black-first-9x2", rgbe::Image(flat, 2, 9, black_first)},
        {"flat-black-row-8x1", rgbe::Image(flat, 1, 8, std::vector<Pixel>(8))},
        {"xyze-12x3", Written(xyze, 3, 12)},
        {"exposure-lines", Written(exposure, 3, 12)},
        {"xyze-exposure-x-first-flat-crlf", Written(everything, 9, 4)},
    };
    // Every line but the common one, which the other seeds have.
    for (Resolution resolution : rgbe::kResolutions) {
        // The other seeds already use -Y H +X W, so it is left out here.
        if (resolution == Resolution::kMinusYPlusX) continue;
        rgbe::FileForm form;
        form.resolution = resolution;
        // Each seed is named after its resolution line and holds 4 scanlines of 10 pixels.
        seeds.push_back(
            {std::string("resolution-") + rgbe::ResolutionName(resolution), Written(form, 4, 10)});
    }
    return seeds;
}

std::vector<std::pair<std::string, std::string>> DecoderSeeds() {
    // Kept whole as its own seed and also cut up for the truncated and claims-more-rows seeds.
    const std::string small = Adaptive(12, 3);
    rgbe::FileForm crlf;
    crlf.crlf = true;
    // A 6 x 1 header followed by hand-written pixel bytes; the explicit count of 16 keeps the
    // bytes exactly as listed.
    const std::string old_run =
        rgbe::Header(6, 1) + std::string(
                                 "\x10\x20\x30\x81\x01\x01\x01\x03\x05\x05\x05\x80"
                                 "\x01\x01\x01\x01",
                                 16);
    std::string many_lines = "#?RADIANCE\n";
    for (int i = 0; i < 300; ++i) many_lines += "K" + std::to_string(i) + "=value\n";
    // Removing as many leading bytes as Header(2, 2) holds leaves only what follows the header of
    // Flat(2, 2). That part is placed after the 300 lines, a blank line and a resolution line of
    // its own.
    many_lines += "\n-Y 2 +X 2\n" + Flat(2, 2).substr(rgbe::Header(2, 2).size());
    // 4000 x 2 pixels of one colour, so every row is a single long run.
    const std::vector<Pixel> solid(4000 * 2, rgbe::FromFloat(5, 4, 3));
    // claims-more-rows joins a header for 400 rows to the data of only 3, and truncated drops the
    // last 7 bytes of small.
    return {
        {"adaptive-12x3", small},
        {"header-300-lines", many_lines},
        {"wide-runs-4000x2", rgbe::Image(4000, 2, solid)},
        {"adaptive-40x2", Adaptive(40, 2)},
        {"flat-5x2", Flat(5, 2)},
        {"flat-old-run", old_run},
        {"crlf-header", Written(crlf, 2, 9)},
        {"padded-resolution",
         "#?RADIANCE\n\n-Y        2 +X        3\n" + Flat(3, 2).substr(rgbe::Header(3, 2).size())},
        {"truncated", small.substr(0, small.size() - 7)},
        {"claims-more-rows", rgbe::Header(12, 400) + small.substr(rgbe::Header(12, 3).size())},
        {"run-past-row-end", rgbe::Header(4, 1) + std::string("\x02\x02\x00\x04\x85\x01", 6)},
        {"short-scanline", rgbe::Header(20, 1) + std::string("\x02\x02\x00\x02\x82\x07\x82\x07"
                                                             "\x82\x07\x82\x80",
                                                             12)},
        {"no-resolution", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n+X 4 +X 4\n"},
        {"header-only", rgbe::Header(1, 1)},
        {"empty", ""},
    };
}

// Writes the four bytes low byte first, whatever the host's byte order. For example, 61 becomes
// 0x3d followed by three zero bytes.
std::string Int32(int32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += char(uint32_t(v) >> (8 * i));
    return s;
}

// frame, dupnum, answer bytes, answers, path.
std::string PathSeed(int32_t frame, int32_t dupnum, const std::string& answers,
                     const std::string& path) {
    // The layout is frame (4 bytes), dupnum (4 bytes), one byte holding the answer count, the
    // answer bytes, and then the path up to the end. The shot001 seed is 9 + 2 bytes followed by
    // its path.
    return Int32(frame) + Int32(dupnum) + char(answers.size()) + answers + path;
}

std::vector<std::pair<std::string, std::string>> PathSeeds() {
    // Answer strings of one byte and of two bytes. The explicit lengths keep them from being read
    // as C strings.
    const std::string three("\x07", 1), many("\xff\xff", 2);
    return {
        {"shot001", PathSeed(61, 60, many, "C:\\clips\\shot001.hdr")},
        {"ver1.2-folder", PathSeed(0, 1, three, "clips\\ver1.2\\shot001.hdr")},
        {"shot_001_v2", PathSeed(5, 0, three, "shot_001_v2.hdr")},
        {"frame10.5", PathSeed(-61, 60, three, "frame10.5.hdr")},
        {"img.0001", PathSeed(3, -4, many, "img.0001.hdr")},
        {"bare-number", PathSeed(1, 1, three, "0001.hdr")},
        {"not-numbered", PathSeed(7, 60, three, "D:\\2016\\image.hdr")},
        {"percent-folder", PathSeed(2, 1, three, "100%\\shot01.hdr")},
        {"percent-formats", PathSeed(2, 1, three, "%s%n%d\\a%1.hdr%%")},
        {"width-growth", PathSeed(2, 1, many, "shot9.hdr")},
        {"near-int-max", PathSeed(2147483647, 1, many, "shot2147483645.hdr")},
        {"past-int-max", PathSeed(0, 1, many, "shot2147483648.hdr")},
        {"line-breaks", PathSeed(0, 1, three, "a\n12.hdr\r")},
        {"long-path", PathSeed(1, 1, many, std::string(4080, 'a') + "7.hdr")},
        {"long-zeros", PathSeed(1, 1, many, "x" + std::string(4100, '0') + "1.hdr")},
        {"zeros-past-8256", PathSeed(1, 1, many, "x" + std::string(8300, '0') + "1.hdr")},
        {"date-folder", PathSeed(0, 1, three, "D:\\shoot\\2024.12.14\\sky.hdr")},
        {"double-byte-names", PathSeed(0, 1, three,
                                       "C:\\\x95\x5c"
                                       "1.2\\v1.2\x95\x5cshot01.hdr")},
        {"drive-relative", PathSeed(0, 1, three, "C:shot01.hdr")},
        {"trailing-separator", PathSeed(0, 1, three, "v1.2/shot01.hdr\\")},
    };
}

// Number texts in many forms: suffixes, words, exponents, a comma, out-of-range values,
// hexadecimal, infinity, NaN, leading blanks and long digit strings, plus raw bytes for the
// byte-taken doubles.
std::vector<std::pair<std::string, std::string>> SettingsSeeds() {
    return {
        {"default-ex", "0.4545"},
        {"fps", "24fps"},
        {"word", "abc"},
        {"exponent", "1.5e1"},
        {"comma", "0,5"},
        {"big-int", "2147483648"},
        {"negative", "-5"},
        {"huge", "1e300"},
        {"hex", "  0x1.8p3"},
        {"infinity", "-Infinity"},
        {"nan", "nan(0x12)"},
        {"tiny", "4.9e-324"},
        {"blanks", "\t\n\v\f\r +7"},
        {"many-digits", "0." + std::string(900, '3') + "e-5"},
        {"raw-double", std::string("\x00\x00\x00\x00\x00\x00\xf0\x7f", 8)},
        {"percent-above-cap", "100.00005"},
        // A second raw double (for clip) of 250, past its cap, and one of -0.
        {"raw-doubles-past-cap", std::string("\x00\x00\x00\x00\x00\x00\xf0\x3f"
                                             "\x00\x00\x00\x00\x00\x40\x6f\x40",
                                             16)},
        {"raw-doubles-negative-zero", std::string("\x00\x00\x00\x00\x00\x00\xf0\x3f"
                                                  "\x00\x00\x00\x00\x00\x00\x00\x80",
                                                  16)},
    };
}

// Creates the folder and any parents, then writes the seeds in order. The first failed write
// returns false, and no later seed is written.
bool WriteAll(const fs::path& folder,
              const std::vector<std::pair<std::string, std::string>>& seeds) {
    fs::create_directories(folder);
    for (const auto& [name, bytes] : seeds)
        if (!rgbe::WriteFile((folder / name).string(), bytes)) return false;
    return true;
}

}  // namespace

// Exits with 2 on a wrong argument count, 1 when a write fails, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    // Both decoder sets go into one folder, so their names must not collide. Because && stops at
    // the first false, a failed set leaves the sets after it unwritten.
    const bool ok =
        WriteAll(root / "decode", DecoderSeeds()) && WriteAll(root / "decode", OtherFormSeeds()) &&
        WriteAll(root / "paths", PathSeeds()) && WriteAll(root / "settings", SettingsSeeds());
    // Only one message is printed for any failure; it does not name the seed that could not be
    // written.
    if (!ok) std::fprintf(stderr, "cannot write the seeds under %s\n", argv[1]);
    return ok ? 0 : 1;
}
