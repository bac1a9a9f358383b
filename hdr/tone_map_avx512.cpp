// The row lookups with AVX-512 VBMI byte permutes: 64 pixels at a time, each channel looked up
// in the 256-byte table row of an exponent byte held in four registers. Compiled for any x86
// processor; run only where CanRun says the processor and its system support it.
#include <immintrin.h>

#include "hdr/tone_map.h"

// GCC 12's own _mm512_shuffle_i32x4 starts from an undefined vector and warns about it.
#pragma GCC diagnostic ignored "-Wuninitialized"

#define VBMI_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace {

struct TableRow {
    __m512i q0, q1, q2, q3;  // entries 0-63, 64-127, 128-191, 192-255
};

// The entries of mantissas m, for the lanes in take; the others keep what acc holds.
VBMI_TARGET inline __m512i Lookup(const TableRow& t, __m512i m, __mmask64 take, __m512i acc) {
    const __mmask64 high = _mm512_movepi8_mask(m);  // mantissas 128 and up
    const __m512i low_half = _mm512_permutex2var_epi8(t.q0, m, t.q1);
    const __m512i high_half = _mm512_permutex2var_epi8(t.q2, m, t.q3);
    acc = _mm512_mask_mov_epi8(acc, take & ~high, low_half);
    return _mm512_mask_mov_epi8(acc, take & high, high_half);
}

// 64 pixels; the chunk takes one round per distinct exponent byte in it (one in smooth areas).
VBMI_TARGET void Map64(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* e,
                       const uint8_t* table, uint32_t* out) {
    const __m512i vr = _mm512_loadu_si512(r), vg = _mm512_loadu_si512(g),
                  vb = _mm512_loadu_si512(b), ve = _mm512_loadu_si512(e);
    __m512i red = _mm512_setzero_si512(), green = red, blue = red;
    __mmask64 left = ~__mmask64{0};
    while (left) {
        const uint8_t exponent = e[__builtin_ctzll(left)];
        const __mmask64 take = left & _mm512_cmpeq_epi8_mask(ve, _mm512_set1_epi8(char(exponent)));
        const uint8_t* row = table + exponent * 256;
        const TableRow t = {_mm512_loadu_si512(row), _mm512_loadu_si512(row + 64),
                            _mm512_loadu_si512(row + 128), _mm512_loadu_si512(row + 192)};
        red = Lookup(t, vr, take, red);
        green = Lookup(t, vg, take, green);
        blue = Lookup(t, vb, take, blue);
        left &= ~take;
    }
    // Interleave to B, G, R, 255 words. Unpacking works within 128-bit lanes: word j of lane
    // l of part p is pixel 16l + 4p + j, so the parts are regrouped lane by lane at the end.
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

}  // namespace

bool CanRun(LookupPath path) {
    if (path == LookupPath::kScalar) return true;
    // libgcc's check covers the system too: it requires the saved register state (XCR0).
    __builtin_cpu_init();
    if (path == LookupPath::kSse2) return __builtin_cpu_supports("sse2");
    if (path == LookupPath::kAvx2) return __builtin_cpu_supports("avx2");
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}

void ToneMapRowAvx512(const uint8_t* row, int32_t width, const uint8_t* table, uint32_t* out) {
    const uint8_t* r = row;
    const uint8_t* g = row + width;
    const uint8_t* b = row + int64_t{2} * width;
    const uint8_t* e = row + int64_t{3} * width;
    int32_t x = 0;
    for (; x + 64 <= width; x += 64) Map64(r + x, g + x, b + x, e + x, table, out + x);
    for (; x < width; ++x) {
        const uint8_t* t = table + e[x] * 256;
        out[x] = PackBgra(t[r[x]], t[g[x]], t[b[x]]);
    }
}
