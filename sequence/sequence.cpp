#include "sequence/sequence.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "platform/win32.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The regular expression's '.' stops at these; its \D takes them.
bool IsLineBreak(char c) {
    return c == '\n' || c == '\r';
}

constexpr int64_t kMaxNumber = std::numeric_limits<int32_t>::max();

// Appends text to out[length, kPathSize - 1), doubling every '%' when asked.
// Returns false when it does not fit.
bool Append(char (&out)[kPathSize], std::size_t& length, const char* text, std::size_t n,
            bool double_percent) {
    for (std::size_t i = 0; i < n; ++i) {
        const int copies = double_percent && text[i] == '%' ? 2 : 1;
        for (int c = 0; c < copies; ++c) {
            if (length + 1 >= sizeof out) return false;
            out[length++] = text[i];
        }
    }
    out[length] = '\0';
    return true;
}

// Formats the pattern with number into out; false when the result would not fit.
bool FormatNumbered(const char* name_format, int32_t number, char (&out)[kPathSize]) {
    const int n = std::snprintf(out, sizeof out, name_format, int(number));
    if (n >= 0 && n < static_cast<int>(sizeof out)) return true;
    out[0] = '\0';
    return false;
}

// The search of FindSequenceNumber over one file name; offsets are into name.
bool FindNumberInName(const char* name, std::size_t& digits_begin, std::size_t& digits_end) {
    const std::size_t length = std::strlen(name);
    // The suffix's ".*" must reach the end, so no line break may follow the run.
    std::size_t last_break = std::string::npos;
    // The lazy prefix ".*?" cannot cross a line break; only the one byte of "\D?" may be one.
    std::size_t first_break = length;
    for (std::size_t i = 0; i < length; ++i) {
        if (!IsLineBreak(name[i])) continue;
        first_break = std::min(first_break, i);
        last_break = i;
    }
    // A shorter tail of a digit run is followed by a digit, never by '.', and every start of
    // the lazy prefix before the run reaches the run's first digit: only whole runs can match.
    for (std::size_t begin = 0; begin < length && begin <= first_break + 1; ++begin) {
        if (!IsDigit(name[begin]) || (begin > 0 && IsDigit(name[begin - 1]))) continue;
        std::size_t end = begin;
        while (IsDigit(name[end])) ++end;
        if (name[end] == '.' && (last_break == std::string::npos || last_break < end)) {
            digits_begin = begin;
            digits_end = end;
            return true;
        }
        begin = end;
    }
    return false;
}

}  // namespace

bool FindSequenceNumber(const char* path, std::size_t& digits_begin, std::size_t& digits_end) {
    const std::size_t folder = std::size_t(PathFindFileNameA(path) - path);
    if (!FindNumberInName(path + folder, digits_begin, digits_end)) return false;
    digits_begin += folder;
    digits_end += folder;
    return true;
}

void DetectSequence(const char* path, Sequence& sequence) {
    sequence.frame_count = 0;
    sequence.first_number = 0;
    std::fill(std::begin(sequence.name_format), std::end(sequence.name_format), '\0');
    std::size_t begin = 0, end = 0;
    if (!path || !FindSequenceNumber(path, begin, end)) return;

    int64_t number = 0;
    for (std::size_t i = begin; i < end; ++i) {
        number = number * 10 + (path[i] - '0');
        if (number > kMaxNumber) return;  // not a usable number: a single image
    }

    char width[16];
    std::snprintf(width, sizeof width, "%%0%dd", int(end - begin));
    char pattern[kPathSize] = "";
    std::size_t length = 0;
    if (!Append(pattern, length, path, begin, true) ||
        !Append(pattern, length, width, std::strlen(width), false) ||
        !Append(pattern, length, path + end, std::strlen(path + end), true))
        return;  // a cut pattern would name other files

    sequence.first_number = int32_t(number);
    std::memcpy(sequence.name_format, pattern, length + 1);
    OutputDebugStringA(sequence.name_format);

    char probe[kPathSize];
    int32_t count = 0;
    while (sequence.first_number + int64_t{count} <= kMaxNumber &&
           FormatNumbered(sequence.name_format, int32_t(sequence.first_number + count), probe) &&
           PathFileExistsA(probe))
        ++count;
    sequence.frame_count = count;
}

bool FrameImageNumber(const Sequence& sequence, int32_t dupnum, int32_t frame, int32_t& number) {
    const int32_t divisor = std::max(dupnum, int32_t{1});
    const int64_t wide = sequence.first_number + int64_t{frame / divisor};
    if (wide > kMaxNumber || wide < std::numeric_limits<int32_t>::min()) return false;
    number = int32_t(wide);
    return true;
}

bool ImageFilePath(const Sequence& sequence, int32_t number, char (&out)[kPathSize]) {
    out[0] = '\0';
    return sequence.frame_count >= 1 && FormatNumbered(sequence.name_format, number, out);
}

void FrameFilePath(const Sequence& sequence, const char* path, int32_t dupnum, int32_t frame,
                   char (&out)[kPathSize]) {
    out[0] = '\0';
    if (sequence.frame_count < 1) {
        const std::size_t n = path ? std::strlen(path) : sizeof out;
        if (n < sizeof out) std::memcpy(out, path, n + 1);
        return;
    }
    int32_t number = 0;
    if (FrameImageNumber(sequence, dupnum, frame, number)) ImageFilePath(sequence, number, out);
}
