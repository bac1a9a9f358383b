#include "hdr/tone_map.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "hdr/tone_map_kernels.h"

float ExponentFactor(int e) {
    return static_cast<float>(std::ldexp(1.0, e - kExponentBias));
}

namespace {

// ExponentFactor of every byte, made once for the module.
const float* ExponentFactors() {
    static const std::array<float, 256> factors = [] {
        std::array<float, 256> made;
        for (int e = 0; e < 256; ++e) made[e] = ExponentFactor(e);
        return made;
    }();
    return factors.data();
}

uint8_t LargestByte(__m128i v) {
    v = _mm_max_epu8(v, _mm_srli_si128(v, 8));
    v = _mm_max_epu8(v, _mm_srli_si128(v, 4));
    v = _mm_max_epu8(v, _mm_srli_si128(v, 2));
    v = _mm_max_epu8(v, _mm_srli_si128(v, 1));
    return uint8_t(_mm_cvtsi128_si32(v));
}

uint8_t SmallestByte(__m128i v) {
    v = _mm_min_epu8(v, _mm_srli_si128(v, 8));
    v = _mm_min_epu8(v, _mm_srli_si128(v, 4));
    v = _mm_min_epu8(v, _mm_srli_si128(v, 2));
    v = _mm_min_epu8(v, _mm_srli_si128(v, 1));
    return uint8_t(_mm_cvtsi128_si32(v));
}

// Marks the exponent bytes of the row's pixels with a mantissa above 0, and the bytes between
// the smallest and largest of each 16 pixels: in a row of widely spread bytes, one store for
// each of the few bytes of a short stretch instead of one for each pixel.
void MarkExponents(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* e,
                   int32_t width, bool* seen) {
    const auto load = [](const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i m = _mm_max_epu8(load(r + x), _mm_max_epu8(load(g + x), load(b + x)));
        const __m128i none = _mm_cmpeq_epi8(m, _mm_setzero_si128());
        const __m128i ve = load(e + x);
        const unsigned high = LargestByte(_mm_andnot_si128(none, ve));
        for (unsigned v = SmallestByte(_mm_or_si128(none, ve)); v <= high; ++v) seen[v] = true;
    }
    for (; x < width; ++x)
        if (r[x] | g[x] | b[x]) seen[e[x]] = true;
}

}  // namespace

void SurveyRow(const RowPlanes& row, ToneSurvey& survey) {
    const float* factors = ExponentFactors();
    bool* seen = survey.seen;
    const uint8_t *r = row.r, *g = row.g, *b = row.b, *e = row.e;
    const int32_t width = row.width;
    // A pixel's largest mantissa m gives its largest value. A pixel with m = 0 is 0 under any
    // exponent byte (the tone table fills mantissa 0 in every row), so only pixels with m > 0
    // count. First loops of byte operations without branches, which the compiler vectorizes:
    // the smallest m, the range of exponent bytes.
    uint8_t low = 255, e_min = 255, e_max = 0;
    uint16_t top = 0;  // the largest (exponent byte, m) pair, as e * 256 + m
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t m = std::max(r[x], std::max(g[x], b[x]));
        const uint8_t none = uint8_t(0 - (m == 0));  // all bits set when m is 0
        low = std::min(low, uint8_t(m | none));
        e_min = std::min(e_min, uint8_t(e[x] | none));
        e_max = std::max(e_max, uint8_t(e[x] & ~none));
        top = std::max(top, uint16_t((e[x] & ~none) << 8 | m));
    }
    // A narrow range of exponent bytes is marked whole, which may mark a few absent bytes: they
    // cost only table rows.
    if (e_max <= e_min + 16) {
        for (unsigned v = e_min; v <= e_max; ++v) seen[v] = true;
    } else {
        MarkExponents(r, g, b, e, width, seen);
    }
    // Writers keep m at 128 or more, so the values of one exponent byte lie in
    // [2^(e-121), 2^(e-120)): the largest value is that of the largest pair.
    if (low >= 128) {
        survey.maximum =
            std::max(survey.maximum, static_cast<float>(top & 0xFF) * factors[top >> 8]);
        return;
    }
    // Otherwise compare the values themselves. They are never negative or NaN, so their bit
    // patterns order like the values, and an integer maximum does not wait on a float one.
    uint32_t maximum = 0;
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t m = std::max(r[x], std::max(g[x], b[x]));
        const float v = static_cast<float>(m) * factors[e[x]];
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        maximum = std::max(maximum, bits);
    }
    float v;
    std::memcpy(&v, &maximum, sizeof v);
    survey.maximum = std::max(survey.maximum, v);
}

float WhiteScale(float maximum, double upper) {
    if (upper > 0.0) return static_cast<float>(1.0 / upper);
    const double d = maximum > 0.0f ? 1.0 / static_cast<double>(maximum) : 0.0;
    return static_cast<float>(d);
}

uint8_t ChannelByte(float value, float scale, float exponent) {
    const float v = value * scale;
    const float c = 1.0f < v ? 1.0f : v;
    const float q =
        static_cast<float>(std::pow(static_cast<double>(c), static_cast<double>(exponent)));
    const double t = static_cast<double>(q) * 255.0;
    // Converting NaN, infinity or anything from 2^31 up to int is undefined: decide here.
    if (std::isnan(t)) return 0;
    if (t >= 255.0) return 255;
    return static_cast<uint8_t>(static_cast<int32_t>(t));
}

void BuildToneTable(const bool* seen, float scale, float exponent, uint8_t* table) {
    const float* factors = ExponentFactors();
    // Mantissa 0 is 0 under every exponent byte: rows unmarked still get their first entry.
    const uint8_t zero = ChannelByte(0.0f, scale, exponent);
    for (int e = 0; e < 256; ++e) {
        table[e * 256] = zero;
        if (!seen[e]) continue;
        uint8_t* row = table + e * 256;
        for (int m = 0; m < 256; ++m) {
            const float value = static_cast<float>(m) * factors[e];
            row[m] = ChannelByte(value, scale, exponent);
            // scale is 0 or more, so once value * scale passes 1 every larger mantissa is
            // clamped to 1 as well and gives the same byte: no further pow needed.
            if (1.0f < value * scale) {
                for (int rest = m + 1; rest < 256; ++rest) row[rest] = row[m];
                break;
            }
        }
    }
}

void BuildToneWords(const bool* seen, ToneTable& table) {
    int first = 0, last = 255;
    while (first < 255 && !seen[first]) ++first;
    while (last > first && !seen[last]) --last;
    if (!seen[first]) first = last = 0;
    const int rows = last - first + 1;
    if (rows > kMaxWordRows) return;
    table.words.reset(new uint32_t[size_t(rows) * 768]);
    table.first_row = first;
    table.rows = rows;
    for (int k = 0; k < rows; ++k) {
        const uint8_t* bytes = table.bytes.get() + (first + k) * 256;
        uint32_t* red = table.words.get() + k * 768;
        uint32_t *green = red + 256, *blue = red + 512;
        const int mantissas = seen[first + k] ? 256 : 1;
        for (int m = 0; m < mantissas; ++m) {
            red[m] = PackBgra(bytes[m], 0, 0);
            green[m] = uint32_t{bytes[m]} << 8;
            blue[m] = bytes[m];
        }
    }
}

const char* LookupPathName(LookupPath path) {
    switch (path) {
        case LookupPath::kScalar:
            return "scalar";
        case LookupPath::kSse2:
            return "SSE2";
        case LookupPath::kAvx2:
            return "AVX2";
        case LookupPath::kAvx512Vbmi:
            return "AVX-512 VBMI";
    }
    return "";
}

bool CanRun(LookupPath path) {
    // libgcc's check covers the system too: the wide paths require their saved register state
    // (XCR0).
    __builtin_cpu_init();
    switch (path) {
        case LookupPath::kScalar:
            return true;
        case LookupPath::kSse2:
            return __builtin_cpu_supports("sse2");
        case LookupPath::kAvx2:
            return __builtin_cpu_supports("avx2");
        case LookupPath::kAvx512Vbmi:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vbmi");
    }
    return false;
}

LookupPath FastestLookupPath() {
    LookupPath fastest = LookupPath::kScalar;
    for (LookupPath path : kLookupPaths)
        if (CanRun(path)) fastest = path;
    return fastest;
}

void ToneMapRow(const RowPlanes& row, const ToneTable& table, uint32_t* out, LookupPath path) {
    switch (path) {
        case LookupPath::kScalar:
            return ToneMapScalar(row.r, row.g, row.b, row.e, row.width, table.bytes.get(), out);
        case LookupPath::kSse2:
            return ToneMapSse2(row.r, row.g, row.b, row.e, row.width, table, out);
        case LookupPath::kAvx2:
            if (ToneMapAvx2Pays(row)) return ToneMapAvx2(row, table, out);
            return ToneMapSse2(row.r, row.g, row.b, row.e, row.width, table, out);
        case LookupPath::kAvx512Vbmi:
            return ToneMapAvx512Vbmi(row, table, out);
    }
}

void ToneMapScalar(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* e,
                   int32_t count, const uint8_t* table, uint32_t* out) {
    int32_t x = 0;
    // Four pixels from one 32-bit load of each plane: four loads fewer a pixel than byte loads.
    for (; x + 4 <= count; x += 4) {
        uint32_t rs, gs, bs, es;
        std::memcpy(&rs, r + x, 4);
        std::memcpy(&gs, g + x, 4);
        std::memcpy(&bs, b + x, 4);
        std::memcpy(&es, e + x, 4);
        for (int j = 0; j < 4; ++j, rs >>= 8, gs >>= 8, bs >>= 8, es >>= 8) {
            const uint8_t* t = table + (es & 0xFF) * 256;
            out[x + j] = PackBgra(t[rs & 0xFF], t[gs & 0xFF], t[bs & 0xFF]);
        }
    }
    for (; x < count; ++x) {
        const uint8_t* t = table + e[x] * 256;
        out[x] = PackBgra(t[r[x]], t[g[x]], t[b[x]]);
    }
}
