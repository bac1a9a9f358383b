#pragma once

// A frame's tone tables: for every (exponent byte, mantissa) pair the channel byte of the rule
// (hdr/tone/channel.h), and the same bytes as pre-shifted BGRA words for the loops that take
// them (hdr/kernels/kernels.h).

#include <cstdint>
#include <memory>

// Fills a table of 256 x 256 bytes: table[e * 256 + m] = ChannelByte of mantissa m times
// ExponentFactor(e), for each exponent byte e marked in seen, and the entry of mantissa 0 in
// every row (0 under any exponent byte). Other entries are left as they are.
void BuildToneTable(const bool* seen, float scale, float exponent, uint8_t* table);

// BuildToneTable's rows e = first, first + step, ... only (first 0 to step - 1): threads that take
// one first each, with the same step, fill the table together, each row by one of them.
void BuildToneRows(const bool* seen, float scale, float exponent, int first, int step,
                   uint8_t* table);

// A frame's tables.
struct ToneTable {
    // 256 x 256 bytes from BuildToneTable: bytes[e * 256 + m].
    std::unique_ptr<uint8_t[]> bytes;
    // The words (BuildToneWords): for the exponent bytes first_row to first_row + rows - 1,
    // 768 words each: for every mantissa its byte as red with alpha 255, then as green, then as
    // blue, each at its place in the BGRA word, so that a pixel takes three loads and two ORs.
    // None (rows 0) where the bytes in use span more than kMaxWordRows.
    std::unique_ptr<uint32_t[]> words;
    int first_row = 0;
    int rows = 0;
};

// The most rows the words' indices reach: 3 * row stays a byte, row * 768 + mantissa 16 bits.
constexpr int kMaxWordRows = 86;

// Fills table.words from table.bytes for the exponent bytes from the lowest to the highest
// marked in seen (byte 0 alone where none is): each marked row whole, the others at mantissa 0
// only, the one entry that pixels of an unmarked byte use. Returns false, building nothing,
// where they span more than kMaxWordRows rows.
bool BuildToneWords(const bool* seen, ToneTable& table);
