// The AVX-512 VBMI loop (hdr/kernels/kernels.h): 64 pixels at a time, each channel looked up in
// the 256-byte table row of an exponent byte held in four registers.
#include <immintrin.h>

#include "hdr/kernels/kernels.h"

#define VBMI_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace {

struct TableRow {
    __m512i q0, q1, q2, q3;  // entries 0-63, 64-127, 128-191, 192-255
};

// In 32-bit code a 64-bit mask cannot move to a general register: the compiler takes it
// through memory in halves (a failed store forward each time) and counts its zeros with a
// library call, and eight vector registers do not hold a round's values. There a chunk of more
// than one exponent byte goes to the SSE2 loop instead of taking a round for each.
constexpr bool kRoundsInRegisters = sizeof(void*) == 8;

VBMI_TARGET inline TableRow RowOf(const uint8_t* table, uint8_t exponent) {
    const uint8_t* row = table + exponent * 256;
    return {_mm512_loadu_si512(row), _mm512_loadu_si512(row + 64), _mm512_loadu_si512(row + 128),
            _mm512_loadu_si512(row + 192)};
}

// The entries of mantissas m.
VBMI_TARGET inline __m512i Lookup(const TableRow& t, __m512i m) {
    const __m512i low_half = _mm512_permutex2var_epi8(t.q0, m, t.q1);
    const __m512i high_half = _mm512_permutex2var_epi8(t.q2, m, t.q3);
    return _mm512_mask_mov_epi8(low_half, _mm512_movepi8_mask(m), high_half);  // m of 128 up
}

// The entries of mantissas m, for the lanes in take; the others keep what acc holds.
VBMI_TARGET inline __m512i Lookup(const TableRow& t, __m512i m, __mmask64 take, __m512i acc) {
    return _mm512_mask_mov_epi8(acc, take, Lookup(t, m));
}

// Interleaves 64 pixels to B, G, R, 255 words. Unpacking works within 128-bit lanes: word j of
// lane l of part p is pixel 16l + 4p + j, so the parts are regrouped lane by lane at the end.
// GCC 12's own _mm512_shuffle_i32x4 starts from an undefined vector and warns about it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
VBMI_TARGET void Store64(__m512i red, __m512i green, __m512i blue, uint32_t* out) {
    const __m512i alpha = _mm512_set1_epi8(char(0xFF));
    const __m512i bg_low = _mm512_unpacklo_epi8(blue, green),
                  bg_high = _mm512_unpackhi_epi8(blue, green);
    const __m512i ra_low = _mm512_unpacklo_epi8(red, alpha),
                  ra_high = _mm512_unpackhi_epi8(red, alpha);
    const __m512i p0 = _mm512_unpacklo_epi16(bg_low, ra_low),
                  p1 = _mm512_unpackhi_epi16(bg_low, ra_low);
    const __m512i p2 = _mm512_unpacklo_epi16(bg_high, ra_high),
                  p3 = _mm512_unpackhi_epi16(bg_high, ra_high);
    const __m512i t0 = _mm512_shuffle_i32x4(p0, p1, 0x44), t1 = _mm512_shuffle_i32x4(p2, p3, 0x44);
    const __m512i t2 = _mm512_shuffle_i32x4(p0, p1, 0xEE), t3 = _mm512_shuffle_i32x4(p2, p3, 0xEE);
    _mm512_storeu_si512(out, _mm512_shuffle_i32x4(t0, t1, 0x88));
    _mm512_storeu_si512(out + 16, _mm512_shuffle_i32x4(t0, t1, 0xDD));
    _mm512_storeu_si512(out + 32, _mm512_shuffle_i32x4(t2, t3, 0x88));
    _mm512_storeu_si512(out + 48, _mm512_shuffle_i32x4(t2, t3, 0xDD));
}
#pragma GCC diagnostic pop

// 64 pixels of one exponent byte: one table row, no masks beyond the mantissas' high bits.
VBMI_TARGET void MapOne64(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t exponent,
                          const uint8_t* table, uint32_t* out) {
    const TableRow t = RowOf(table, exponent);
    Store64(Lookup(t, _mm512_loadu_si512(r)), Lookup(t, _mm512_loadu_si512(g)),
            Lookup(t, _mm512_loadu_si512(b)), out);
}

// 64 pixels of several exponent bytes: one round for each.
VBMI_TARGET void MapRounds64(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* e,
                             const uint8_t* table, uint32_t* out) {
    const __m512i vr = _mm512_loadu_si512(r), vg = _mm512_loadu_si512(g),
                  vb = _mm512_loadu_si512(b), ve = _mm512_loadu_si512(e);
    __m512i red = _mm512_setzero_si512(), green = red, blue = red;
    __mmask64 left = ~__mmask64{0};
    while (left) {
        const uint8_t exponent = e[__builtin_ctzll(left)];
        const __mmask64 take = left & _mm512_cmpeq_epi8_mask(ve, _mm512_set1_epi8(char(exponent)));
        const TableRow t = RowOf(table, exponent);
        red = Lookup(t, vr, take, red);
        green = Lookup(t, vg, take, green);
        blue = Lookup(t, vb, take, blue);
        left &= ~take;
    }
    Store64(red, green, blue, out);
}

}  // namespace

VBMI_TARGET void ToneMapAvx512Vbmi(const RowView& row, const ToneTable& table, uint32_t* out) {
    const uint8_t *r = row.r, *g = row.g, *b = row.b, *e = row.e;
    const int32_t width = row.width;
    int32_t sse2_from = 0;  // pixels from here up to the chunk are left to the SSE2 loop
    for (int32_t x = 0; x + 64 <= width; x += 64) {
        const __mmask64 others =
            _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(e + x), _mm512_set1_epi8(char(e[x])));
        if (_kortestz_mask64_u8(others, others))
            MapOne64(r + x, g + x, b + x, e[x], table.bytes.get(), out + x);
        else if (kRoundsInRegisters)
            MapRounds64(r + x, g + x, b + x, e + x, table.bytes.get(), out + x);
        else
            continue;
        if (x > sse2_from)
            ToneMapSse2Words(row.Slice(sse2_from, x - sse2_from), table, out + sse2_from);
        sse2_from = x + 64;
    }
    ToneMapSse2Words(row.Slice(sse2_from, width - sse2_from), table, out + sse2_from);
}
