// The AVX2 loop (hdr/kernels/kernels.h): byte shuffles over stretches of 128 pixels that share
// one exponent byte (most of a smooth scene), the SSE2 words loop between them. No gathers: they
// are slow on many of these processors.
#include <immintrin.h>

#include "hdr/kernels/kernels.h"

#define AVX2_TARGET __attribute__((target("avx2")))

namespace {

// A table row in the form the shuffles take: the 16-byte group k holds, for each low nibble,
// row[16k + nibble] XOR row[16(k - 1) + nibble], and the groups 0 and 8 hold the row itself.
struct ShuffleRow {
    alignas(16) uint8_t group[16][16];
    int exponent = -1;  // the exponent byte whose row this is; -1 before the first
};

AVX2_TARGET void MakeShuffleRow(const uint8_t* table, int exponent, ShuffleRow& s) {
    const auto* row = reinterpret_cast<const __m128i*>(table + exponent * 256);
    auto* group = reinterpret_cast<__m128i*>(s.group);
    __m128i previous = _mm_setzero_si128();
    for (int k = 0; k < 16; ++k) {
        const __m128i current = _mm_loadu_si128(row + k);
        _mm_store_si128(group + k, k % 8 ? _mm_xor_si128(current, previous) : current);
        previous = current;
    }
    s.exponent = exponent;
}

// Group k of the row in both 128-bit lanes, as the byte shuffles work within a lane.
AVX2_TARGET inline __m256i Group(const ShuffleRow& s, int k) {
    return _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(s.group[k])));
}

// Looks up groups first to first + 7 for the mantissas m: a byte shuffle answers the lanes
// whose index (m - 16k, wrapping) has the high bit clear, which for the lanes of one half of
// the row are exactly the groups from first up to their own. XOR undoes the differences.
AVX2_TARGET inline __m256i LookupHalf(const ShuffleRow& s, int first, __m256i m) {
    const __m256i step = _mm256_set1_epi8(16);
    __m256i index = first ? _mm256_sub_epi8(m, _mm256_set1_epi8(char(16 * first))) : m;
    __m256i acc = _mm256_shuffle_epi8(Group(s, first), index);
    for (int k = first + 1; k < first + 8; ++k) {
        index = _mm256_sub_epi8(index, step);
        acc = _mm256_xor_si256(acc, _mm256_shuffle_epi8(Group(s, k), index));
    }
    return acc;
}

// The entries of 32 mantissas; a half of the row that no lane needs is skipped.
AVX2_TARGET inline __m256i Lookup(const ShuffleRow& s, __m256i m) {
    const int high = _mm256_movemask_epi8(m);  // lanes with mantissas of 128 and up
    if (high == 0) return LookupHalf(s, 0, m);
    if (high == -1) return LookupHalf(s, 8, m);
    return _mm256_blendv_epi8(LookupHalf(s, 0, m), LookupHalf(s, 8, m), m);
}

// The index of the kept shuffle row of exponent, rebuilt in place of the one used less
// recently when neither holds it; the other one becomes the less recent.
int RowFor(const uint8_t* table, int exponent, ShuffleRow (&kept)[2], int& older) {
    int i = kept[0].exponent == exponent ? 0 : kept[1].exponent == exponent ? 1 : -1;
    if (i < 0) {
        i = older;
        MakeShuffleRow(table, exponent, kept[i]);
    }
    older = i ^ 1;
    return i;
}

AVX2_TARGET __m256i Load(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// B, G, R, 255 words of 32 pixels. Unpacking works within 128-bit lanes: lane l of part p
// holds pixels 16l + 4p to 16l + 4p + 3.
AVX2_TARGET inline void Store(__m256i red, __m256i green, __m256i blue, uint32_t* out) {
    const __m256i alpha = _mm256_set1_epi8(char(0xFF));
    const __m256i bg_low = _mm256_unpacklo_epi8(blue, green),
                  bg_high = _mm256_unpackhi_epi8(blue, green);
    const __m256i ra_low = _mm256_unpacklo_epi8(red, alpha),
                  ra_high = _mm256_unpackhi_epi8(red, alpha);
    const __m256i p0 = _mm256_unpacklo_epi16(bg_low, ra_low),
                  p1 = _mm256_unpackhi_epi16(bg_low, ra_low);
    const __m256i p2 = _mm256_unpacklo_epi16(bg_high, ra_high),
                  p3 = _mm256_unpackhi_epi16(bg_high, ra_high);
    auto* o = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(o, _mm256_permute2x128_si256(p0, p1, 0x20));
    _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
    _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
    _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
}

// Whether the 128 pixels from e share one exponent byte.
AVX2_TARGET bool OneExponent(const uint8_t* e) {
    const __m256i exponent = _mm256_set1_epi8(char(e[0]));
    __m256i same = _mm256_cmpeq_epi8(Load(e), exponent);
    for (int32_t c = 32; c < kAvx2Stretch; c += 32)
        same = _mm256_and_si256(same, _mm256_cmpeq_epi8(Load(e + c), exponent));
    return _mm256_movemask_epi8(same) == -1;
}

}  // namespace

AVX2_TARGET int32_t Avx2Stretches(const RowView& row) {
    int32_t shared = 0;
    for (int32_t x = 0; x + kAvx2Stretch <= row.width; x += kAvx2Stretch)
        shared += OneExponent(row.e + x);
    return shared;
}

AVX2_TARGET void ToneMapAvx2(const RowView& row, const ToneTable& table, uint32_t* out) {
    const uint8_t *r = row.r, *g = row.g, *b = row.b, *e = row.e;
    const int32_t width = row.width;
    ShuffleRow kept[2];
    int older = 0;
    int32_t sse2_from = 0;  // pixels from here up to the stretch are left to the SSE2 loop
    for (int32_t x = 0; x + kAvx2Stretch <= width; x += kAvx2Stretch) {
        if (!OneExponent(e + x)) continue;
        _mm256_zeroupper();
        if (x > sse2_from)
            ToneMapSse2Words(row.Slice(sse2_from, x - sse2_from), table, out + sse2_from);
        const ShuffleRow& s = kept[RowFor(table.bytes.get(), e[x], kept, older)];
        for (int32_t c = x; c < x + kAvx2Stretch; c += 32)
            Store(Lookup(s, Load(r + c)), Lookup(s, Load(g + c)), Lookup(s, Load(b + c)), out + c);
        sse2_from = x + kAvx2Stretch;
    }
    _mm256_zeroupper();
    ToneMapSse2Words(row.Slice(sse2_from, width - sse2_from), table, out + sse2_from);
}
