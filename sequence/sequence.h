#pragma once

#include <cstdint>

constexpr int kPathSize = 4096;  // path buffers and the name pattern: 4095 chars and a NUL

// Recognises a numbered path (the leftmost digit run directly followed by '.') and counts the
// consecutive existing files from its number upward. Sets frame_count to 0 first; when the
// path is numbered, also sets first_number and name_format (a printf pattern with one %0Nd).
void DetectSequence(const char* path, int32_t& first_number, int32_t& frame_count,
                    char (&name_format)[kPathSize]);

// Writes into out the path of the file that shows frame: path itself when frame_count < 1,
// else name_format formatted with first_number + frame / max(1, dupnum).
void FrameFilePath(int32_t frame_count, int32_t first_number, const char* name_format,
                   const char* path, int32_t dupnum, int32_t frame, char (&out)[kPathSize]);
