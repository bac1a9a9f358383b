#include "hdr/tone/table.h"

#include "hdr/format/exponent.h"
#include "hdr/tone/channel.h"

void BuildToneTable(const bool* seen, float scale, float exponent, uint8_t* table) {
    BuildToneRows(seen, scale, exponent, 0, 1, table);
}

void BuildToneRows(const bool* seen, float scale, float exponent, int first, int step,
                   uint8_t* table) {
    const float* factors = ExponentFactors();
    // Mantissa 0 is 0 under every exponent byte: rows unmarked still get their first entry.
    const uint8_t zero = ChannelByte(0.0f, scale, exponent);
    for (int e = first; e < 256; e += step) {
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

bool BuildToneWords(const bool* seen, ToneTable& table) {
    int first = 0, last = 255;
    while (first < 255 && !seen[first]) ++first;
    while (last > first && !seen[last]) --last;
    if (!seen[first]) first = last = 0;
    const int rows = last - first + 1;
    if (rows > kMaxWordRows) return false;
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
    return true;
}
