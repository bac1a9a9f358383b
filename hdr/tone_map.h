#pragma once

// Tone mapping of decoded rows to 8-bit BGRA words: the survey of the image that the first pass
// makes, the per-call table of (exponent byte, mantissa) to channel byte, and the lookups. The
// float/double widths of every step are part of the output: changing one changes bytes.

#include <cstdint>
#include <memory>

#include "hdr/scanline.h"

// The user's settings that decide a frame's tone mapping.
struct ToneSettings {
    double upper = 0.0;  // the white point; not above 0 (NaN included): the image's own
    double ex = 0.4545;  // the exponent applied after normalising
    double clip = 0.0;   // with the image's own white point, the percentage of pixels that clip
};

// 2^(e - kExponentBias) for an exponent byte e: exact in float (2^-128 is a subnormal).
float ExponentFactor(int e);

// What the first pass learns of the image for its tone mapping, one decoded row at a time.
struct ToneSurvey {
    float maximum = 0.0f;  // the largest R, G or B value; +inf where one overflows float
    bool seen[256] = {};   // exponent bytes whose table rows the frame needs
};

// Adds a decoded row to the survey: its largest value, and the exponent byte of every pixel
// with a mantissa above 0, perhaps with a few others between them (which only cost table rows).
void SurveyRow(const RowPlanes& row, ToneSurvey& survey);

// The factor that maps the white point to 1.0: 1/upper when upper > 0 (NaN is not),
// else 1/maximum of the image, or 0 for an image without a value above 0.
float WhiteScale(float maximum, double upper);

// value * scale (float), clamped above at 1, raised to exponent in double, rounded to float,
// times 255 in double, truncated. NaN gives 0; +inf and everything from 255 up give 255.
uint8_t ChannelByte(float value, float scale, float exponent);

inline uint32_t PackBgra(uint8_t red, uint8_t green, uint8_t blue) {
    return 0xFF000000u | uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
}

// Fills a table of 256 x 256 bytes: table[e * 256 + m] = ChannelByte of mantissa m times
// ExponentFactor(e), for each exponent byte e marked in seen, and the entry of mantissa 0 in
// every row (0 under any exponent byte). Other entries are left as they are.
void BuildToneTable(const bool* seen, float scale, float exponent, uint8_t* table);

// A frame's tables.
struct ToneTable {
    // 256 x 256 bytes from BuildToneTable: bytes[e * 256 + m].
    std::unique_ptr<uint8_t[]> bytes;
    // The SSE2 loop's rows (BuildToneWords): for the exponent bytes first_row to
    // first_row + rows - 1, 768 words each: for every mantissa its byte as red with alpha 255,
    // then as green, then as blue, each at its place in the BGRA word, so that a pixel takes
    // three loads and two ORs. None (rows 0) where the bytes in use span more than kMaxWordRows.
    std::unique_ptr<uint32_t[]> words;
    int first_row = 0;
    int rows = 0;
};

// The most rows the SSE2 loop's indices reach: 3 * row stays a byte, row * 768 + mantissa
// 16 bits.
constexpr int kMaxWordRows = 86;

// Fills table.words from table.bytes for the exponent bytes from the lowest to the highest
// marked in seen (byte 0 alone where none is): each marked row whole, the others at mantissa 0
// only, the one entry that pixels of an unmarked byte use. Builds nothing where they span more
// than kMaxWordRows rows.
void BuildToneWords(const bool* seen, ToneTable& table);

// The ways to do a row's lookups, each faster than the one before it where the processor runs
// it; every one gives the same words. The product runs on any processor with SSE2, so the wider
// ones are chosen only where the processor has them (hdr/tone_map_kernels.h says what each does).
enum class LookupPath { kScalar, kSse2, kAvx2, kAvx512Vbmi };
constexpr LookupPath kLookupPaths[] = {LookupPath::kScalar, LookupPath::kSse2, LookupPath::kAvx2,
                                       LookupPath::kAvx512Vbmi};

// The path's name in test traces and benchmark tables: "scalar", "SSE2", "AVX2", "AVX-512 VBMI".
const char* LookupPathName(LookupPath path);

// Whether this processor and its system can run path.
bool CanRun(LookupPath path);

// The fastest path this processor can run: the last of kLookupPaths that CanRun accepts.
LookupPath FastestLookupPath();

// Whether path needs table.words: every one but scalar hands pixels to the SSE2 loop.
inline bool NeedsToneWords(LookupPath path) {
    return path != LookupPath::kScalar;
}

// One decoded row to width BGRA words through the table; every exponent byte of the row needs
// its table row, or mantissa 0 only (entries of other mantissas in rows not needed may hold
// anything), and BuildToneWords has filled the table where NeedsToneWords(path). path must be
// one CanRun accepts.
void ToneMapRow(const RowPlanes& row, const ToneTable& table, uint32_t* out, LookupPath path);
