#pragma once

// Which lookup loop (hdr/kernels/kernels.h) maps a frame's rows: every choice is made here, for
// the frame (the processor, the tables the frame can have) and, on the AVX2 path, for each row.
// Every path gives the same words.

#include <cstdint>
#include <vector>

#include "hdr/format/format.h"
#include "hdr/tone/table.h"
#include "hdr/tone/xyz.h"

// The paths, each named after its loop and faster than the one before it where the processor
// runs it. The product runs on any processor with SSE2, so the wider ones are chosen only where
// the processor has them. Each path but scalar and SSE2 bytes needs the table's words
// (NeedsToneWords).
//   kScalar:     the scalar loop.
//   kSse2Bytes:  the SSE2 loop through the byte table.
//   kSse2Words:  the SSE2 loop through the words.
//   kAvx2:       the AVX2 loop on rows where its stretches pay (Avx2Pays), SSE2 words on others.
//   kAvx512Vbmi: the AVX-512 VBMI loop.
enum class LookupPath { kScalar, kSse2Bytes, kSse2Words, kAvx2, kAvx512Vbmi };
constexpr LookupPath kLookupPaths[] = {LookupPath::kScalar, LookupPath::kSse2Bytes,
                                       LookupPath::kSse2Words, LookupPath::kAvx2,
                                       LookupPath::kAvx512Vbmi};

// The path's name in test traces and benchmark tables: "scalar", "SSE2 bytes", "SSE2 words",
// "AVX2", "AVX-512 VBMI".
const char* LookupPathName(LookupPath path);

// The path's one-word name on command lines and in test notes: "scalar", "sse2bytes",
// "sse2words", "avx2", "avx512vbmi".
const char* LookupPathWord(LookupPath path);

// Whether this processor and its system can run path.
bool CanRun(LookupPath path);

// The paths this processor and its system can run, in the order of kLookupPaths.
std::vector<LookupPath> RunnableLookupPaths();

// The fastest path this processor can run: the last of kLookupPaths that CanRun accepts.
LookupPath FastestLookupPath();

// Whether path's loops read table.words.
inline bool NeedsToneWords(LookupPath path) {
    return path != LookupPath::kScalar && path != LookupPath::kSse2Bytes;
}

// The path a frame's rows take when path is asked for, its table.bytes built from seen: path
// itself, with table.words built where it needs them; kSse2Bytes where it needs words and the
// exponent bytes marked in seen span more than kMaxWordRows rows (table.words stays empty). path
// must be one that CanRun accepts.
LookupPath FramePath(LookupPath path, const bool* seen, ToneTable& table);

// Whether a row has enough stretches of one exponent byte for the AVX2 loop to pay: at least a
// quarter of its pixels. A noisy row has few, isolated, that save nothing: the SSE2 words loop
// takes it whole.
bool Avx2Pays(const RowView& row);

// One decoded row to row.width BGRA words at out, through table on path, a path that FramePath
// returned for the frame.
void ToneMapRow(const RowView& row, const ToneTable& table, uint32_t* out, LookupPath path);

// The lanes of XYZE conversions (hdr/tone/xyz.h), which give the same values in any, that go
// with path: AVX2's with the AVX2 and AVX-512 VBMI paths, else SSE2's. A frame's second pass
// takes those of its path, so that forcing a path forces its conversion too.
XyzLanes XyzLanesFor(LookupPath path);

// The lanes of the fastest path: XyzLanesFor(FastestLookupPath()).
XyzLanes FastestXyzLanes();
