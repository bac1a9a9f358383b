#pragma once

// The lookup loops: one decoded row to row.width BGRA words through a frame's tables, each with
// the same contract and every one giving the same words. Every exponent byte of the row needs
// its table row, or mantissa 0 only (entries of other mantissas in rows not needed may hold
// anything). The wide ones are compiled for any x86 processor and run only where the processor
// has their instructions; which loop runs is decided in hdr/path/lookup_path.h alone.
//
// scalar:      four pixels from one 32-bit load of each plane, three table loads a pixel.
// SSE2 bytes:  16 pixels at a time through the byte table, indices (exponent byte * 256 +
//              mantissa) made by unpacks and loaded back one by one.
// SSE2 words:  blocks of up to 128 pixels through the table's words: three loads and two ORs a
//              pixel where the byte table takes three byte loads, two shifts and three ORs.
//              Unpacks make the indices (row * 768 + mantissa) of 16 pixels at once; the whole
//              block's are stored before any is loaded back, red's one a load, green's and
//              blue's two from one load split by a shift, which moves work from the load ports
//              to the integer units.
// AVX2:        stretches of kAvx2Stretch pixels of one exponent byte with byte shuffles, 32 at a
//              time: the table row as 16 groups of 16 bytes (XOR differences of neighbouring
//              groups), 8 shuffles for each half of the row that a channel's mantissas need; no
//              gathers. The pixels between stretches go to SSE2 words.
// AVX-512 VBMI: 64 pixels with two-table byte permutes (the row in four registers): one round
//              for a chunk of one exponent byte, one round for each exponent byte of a chunk in
//              64-bit code; in 32-bit code other chunks go to SSE2 words.
//
// The scalar and SSE2 loops finish a row's last pixels (fewer than a block) with the scalar one.

#include <cstdint>

#include "hdr/format/format.h"
#include "hdr/tone/table.h"

// Each writes out[0, row.width) from row through table.bytes.
void ToneMapScalar(const RowView& row, const ToneTable& table, uint32_t* out);
void ToneMapSse2Bytes(const RowView& row, const ToneTable& table, uint32_t* out);

// Each writes out[0, row.width) from row through table.words, which must be built
// (BuildToneWords), and table.bytes for what they finish with the scalar loop.
void ToneMapSse2Words(const RowView& row, const ToneTable& table, uint32_t* out);
void ToneMapAvx2(const RowView& row, const ToneTable& table, uint32_t* out);
void ToneMapAvx512Vbmi(const RowView& row, const ToneTable& table, uint32_t* out);

// Pixels that must share one exponent byte for the AVX2 loop's shuffles: in noisy areas a short
// stretch of one byte is rare and isolated, and costs its shuffle row and mispredicted branches.
constexpr int32_t kAvx2Stretch = 128;

// The stretches of the row that ToneMapAvx2 takes with shuffles: the kAvx2Stretch pixels from
// each multiple of kAvx2Stretch that share one exponent byte. Needs AVX2.
int32_t Avx2Stretches(const RowView& row);
