#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/path_size.h"

// Finds the number of a numbered path in its file name, the part PathFindFileNameA gives; a
// folder's name never holds it. The number is what the search "^(.*?\D?)(\d+)(\..*)$"
// (ECMAScript) finds in the file name alone: the leftmost maximal run of '0'-'9' directly
// followed by '.', with no line break before the run's preceding character nor after it. On a
// match, sets digits_begin and digits_end as offsets into the whole path (prefix [0, begin):
// the folder part and the name's text before the digits; digits [begin, end); suffix
// [end, length)) and returns true. Iterative: any length is safe on a small stack.
bool FindSequenceNumber(const char* path, std::size_t& digits_begin, std::size_t& digits_end);

// A numbered run of files: the number of the opened one, how many consecutive ones exist from
// it, and the printf pattern (one %0Nd, every other '%' doubled) that names each. frame_count
// 0 and an all-zero pattern: a single image.
struct Sequence {
    int32_t first_number;
    int32_t frame_count;
    char name_format[kPathSize];
};

// Recognises a numbered path (see FindSequenceNumber) and counts the consecutive existing
// files or folders from its number upward. Sets sequence.frame_count to 0 first. When the path
// is numbered, sets first_number and name_format, sends the pattern to the debugger output and
// probes; otherwise sets first_number to 0 and name_format to all zeros. A number above
// 2147483647, or a pattern longer than 4095 bytes, makes the path not numbered. The probe ends
// at the first missing path, at a path longer than 4095 bytes, and before a number above
// 2147483647.
void DetectSequence(const char* path, Sequence& sequence);

// Sets number to the image number that frame shows, first_number + frame / max(1, dupnum)
// (division truncating toward zero), whether or not that image is in the run. Returns false,
// number untouched, when that number is outside the int32 range.
bool FrameImageNumber(const Sequence& sequence, int32_t dupnum, int32_t frame, int32_t& number);

// Writes into out the path of image number of a numbered sequence (frame_count at least 1):
// name_format formatted with number, whether or not that file exists. Returns false, out the
// empty path, for a single image or when the path would not fit in 4095 bytes.
bool ImageFilePath(const Sequence& sequence, int32_t number, char (&out)[kPathSize]);

// Writes into out the path of the file that shows frame: path itself when
// sequence.frame_count < 1, else ImageFilePath of FrameImageNumber. When that number is outside
// the int32 range, or the path would not fit in 4095 bytes, out is the empty path, which opens
// nothing.
void FrameFilePath(const Sequence& sequence, const char* path, int32_t dupnum, int32_t frame,
                   char (&out)[kPathSize]);
