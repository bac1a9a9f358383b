#include "hdr/header/resolution.h"

#include <cstddef>

// A plain scan rather than std::regex: libstdc++'s regex recurses once per character and
// overflows a 1 MiB thread stack on a long line of digits.

namespace {

bool IsSign(char c) {
    return c == '+' || c == '-';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Matches "<sign><axis> +<digits>" at pos; on success returns the end of the digits and
// their range.
bool MatchField(const std::string& s, size_t pos, char axis, size_t& digits_begin,
                size_t& digits_end) {
    const size_t n = s.size();
    if (pos + 1 >= n || !IsSign(s[pos])) return false;
    if (s[pos + 1] != axis && s[pos + 1] != axis - 'A' + 'a') return false;
    size_t i = pos + 2;
    if (i >= n || s[i] != ' ') return false;
    while (i < n && s[i] == ' ') ++i;
    digits_begin = i;
    while (i < n && IsDigit(s[i])) ++i;
    digits_end = i;
    return digits_end > digits_begin;
}

bool ToInt(const std::string& s, size_t begin, size_t end, int32_t& value) {
    int64_t v = 0;
    for (size_t i = begin; i < end; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > INT32_MAX) return false;
    }
    value = static_cast<int32_t>(v);
    return true;
}

}  // namespace

bool MatchResolution(const std::string& line, int32_t& height, int32_t& width) {
    // Each field is deterministic (its spaces and digits can only be taken greedily), so the
    // first position where both fields fit is the leftmost match.
    for (size_t pos = 0; pos < line.size(); ++pos) {
        for (const char* axes : {"YX", "XY"}) {
            size_t first_begin, first_end, second_begin, second_end;
            if (!MatchField(line, pos, axes[0], first_begin, first_end)) continue;
            if (first_end >= line.size() || line[first_end] != ' ') continue;
            if (!MatchField(line, first_end + 1, axes[1], second_begin, second_end)) continue;
            int32_t scanlines, pixels;
            if (!ToInt(line, first_begin, first_end, scanlines) ||
                !ToInt(line, second_begin, second_end, pixels))
                return false;
            height = scanlines;
            width = pixels;
            return true;
        }
    }
    return false;
}
