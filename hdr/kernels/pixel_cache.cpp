#include "hdr/kernels/pixel_cache.h"

#include <emmintrin.h>

#include <algorithm>

#include "hdr/kernels/value_loop.h"
#include "hdr/tone/xyz.h"

namespace {

constexpr int kCacheBits = 13;
constexpr uint32_t kPixelCacheEntries = 1u << kCacheBits;

// Pixels mapped at a time: their values (three floats a pixel) stay in the first-level cache
// between the conversion and the value loop.
constexpr int32_t kChunk = 512;
// A chunk that misses more than one pixel in kMissShare sends the next kStraightChunks straight
// through: probing costs more than it saves.
constexpr int32_t kMissShare = 4;
constexpr int32_t kStraightChunks = 16;

inline uint32_t PixelKey(const RowView& row, int32_t x) {
    return uint32_t{row.r[x]} | uint32_t{row.g[x]} << 8 | uint32_t{row.b[x]} << 16 |
           uint32_t{row.e[x]} << 24;
}

// A key's entry: its two 16-bit halves times odd factors, summed in 16 bits, the top kCacheBits.
// 16-bit products are SSE2's own (PMULLW), so 16 keys hash at once.
constexpr uint16_t kLowFactor = 0x9E37, kHighFactor = 0x79B9;
inline uint32_t Slot(uint32_t key) {
    const uint16_t sum = static_cast<uint16_t>(static_cast<uint16_t>((key & 0xFFFFu) * kLowFactor) +
                                               static_cast<uint16_t>((key >> 16) * kHighFactor));
    return sum >> (16 - kCacheBits);
}

// chunk's words straight through the conversion and the value loop.
void MapStraight(const RowView& chunk, const PixelCache& cache, uint32_t* out) {
    float values[3 * kChunk];
    ConvertXyzRow(chunk, values, cache.lanes);
    ToneMapValues(values, chunk.width, cache.steps, out);
}

// Writes the words that the entries hold for pixels [x, x + 16) of chunk to out and appends
// those whose key the entry does not hold to missed_at; returns the count there. Keys and slots
// by unpacks and 16-bit products, four keys compared at a time.
int32_t ProbeSixteen(const RowView& chunk, int32_t x, const PixelCache::Entry* entries,
                     uint32_t* out, int32_t* missed_at, int32_t misses) {
    const auto load = [x](const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
    };
    const __m128i r = load(chunk.r), g = load(chunk.g), b = load(chunk.b), e = load(chunk.e);
    const __m128i low[2] = {_mm_unpacklo_epi8(r, g), _mm_unpackhi_epi8(r, g)};
    const __m128i high[2] = {_mm_unpacklo_epi8(b, e), _mm_unpackhi_epi8(b, e)};
    alignas(16) uint16_t slots[16];
    alignas(16) uint32_t keys[16], found[16];
    for (int h = 0; h < 2; ++h) {
        const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(low[h], _mm_set1_epi16(kLowFactor)),
                                          _mm_mullo_epi16(high[h], _mm_set1_epi16(kHighFactor)));
        _mm_store_si128(reinterpret_cast<__m128i*>(slots + 8 * h),
                        _mm_srli_epi16(sum, 16 - kCacheBits));
        _mm_store_si128(reinterpret_cast<__m128i*>(keys + 8 * h),
                        _mm_unpacklo_epi16(low[h], high[h]));
        _mm_store_si128(reinterpret_cast<__m128i*>(keys + 8 * h + 4),
                        _mm_unpackhi_epi16(low[h], high[h]));
    }
    for (int i = 0; i < 16; ++i) {
        const PixelCache::Entry entry = entries[slots[i]];
        out[x + i] = entry.word;
        found[i] = entry.key;
    }
    for (int q = 0; q < 16; q += 4) {
        const __m128i same =
            _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(found + q)),
                            _mm_load_si128(reinterpret_cast<const __m128i*>(keys + q)));
        int differ = ~_mm_movemask_ps(_mm_castsi128_ps(same)) & 0xF;
        for (; differ != 0; differ &= differ - 1)
            missed_at[misses++] = x + q + __builtin_ctz(differ);
    }
    return misses;
}

// chunk's words from the cache, the pixels it misses gathered, mapped straight and kept.
// Returns the pixels missed.
int32_t MapThroughCache(const RowView& chunk, PixelCache& cache, uint32_t* out) {
    const PixelCache::Entry* entries = cache.entries.data();
    int32_t missed_at[kChunk];
    int32_t misses = 0;
    int32_t x = 0;
    for (; x + 16 <= chunk.width; x += 16)
        misses = ProbeSixteen(chunk, x, entries, out, missed_at, misses);
    for (; x < chunk.width; ++x) {
        const uint32_t key = PixelKey(chunk, x);
        const PixelCache::Entry entry = entries[Slot(key)];
        out[x] = entry.word;
        missed_at[misses] = x;
        misses += entry.key != key;
    }
    if (misses == 0) return 0;
    uint8_t missed[4 * kChunk];
    const RowView gathered(missed, misses);
    for (int32_t i = 0; i < misses; ++i)
        for (int c = 0; c < 4; ++c) gathered.Plane(c)[i] = chunk.Plane(c)[missed_at[i]];
    uint32_t words[kChunk];
    MapStraight(gathered, cache, words);
    for (int32_t i = 0; i < misses; ++i) {
        const uint32_t key = PixelKey(gathered, i);
        out[missed_at[i]] = words[i];
        cache.entries[Slot(key)] = {key, words[i]};
    }
    return misses;
}

}  // namespace

PixelCache::PixelCache(const ChannelSteps& steps, XyzLanes lanes) : steps(steps), lanes(lanes) {
    uint8_t black[4] = {};
    uint32_t word;
    MapStraight(RowView(black, 1), *this, &word);
    entries.assign(kPixelCacheEntries, Entry{0, word});
}

void MapXyzRow(const RowView& row, PixelCache& cache, uint32_t* out) {
    for (int32_t x = 0; x < row.width; x += kChunk) {
        const RowView chunk = row.Slice(x, std::min(kChunk, row.width - x));
        if (cache.straight > 0) {
            --cache.straight;
            MapStraight(chunk, cache, out + x);
        } else if (MapThroughCache(chunk, cache, out + x) * 4 > 3 * chunk.width) {
            cache.straight = kStraightChunks;
        }
    }
}
