// Sequence detection and frame mapping on arbitrary paths, the existence test answered by the
// input. Input: frame (4 bytes), dupnum (4 bytes), n (1 byte), n bytes of existence answers
// (one bit per probe, then "missing"), and the path (up to its first NUL).
//
// Checked against an oracle built from std::regex (file names short enough for its recursion)
// and plain string work: the file name, split off as Windows does in code page 932, holds the
// number; the number and pattern found, the pattern rebuilding the path for k = 0,
// every probed and every frame path equal to the expected one, no path or pattern longer than
// 4095 bytes, exactly one conversion in the pattern with every other '%' doubled.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "platform/win32.h"
#include "sequence/sequence.h"

namespace {

constexpr size_t kRegexLimit = 256;  // std::regex recurses per character

struct Probes {
    const uint8_t* answers = nullptr;
    size_t answer_bits = 0;
    std::vector<std::string> seen;
};
Probes g_probes;  // the hook has no context argument

// The k-th probe's answer: bit k of the answers, "missing" once they run out.
bool Answer(size_t k) {
    return k < g_probes.answer_bits && (g_probes.answers[k / 8] >> (k % 8)) & 1;
}

BOOL AnswerExists(LPCSTR path) {
    g_probes.seen.emplace_back(path);
    return Answer(g_probes.seen.size() - 1) ? TRUE : FALSE;
}

int32_t ReadInt(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(p[i]) << (8 * i);
    return int32_t(v);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// What printf's %0<width>d gives for n.
std::string ZeroPadded(int64_t n, size_t width) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    const size_t room = width > (n < 0 ? 1u : 0u) ? width - (n < 0 ? 1 : 0) : 0;
    if (digits.size() < room) digits.insert(0, room - digits.size(), '0');
    return (n < 0 ? "-" : "") + digits;
}

std::string Doubled(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '%' ? "%%" : std::string(1, c);
    return out;
}

// Where the file name starts, written from the platform's rule rather than its loop: cut the
// path into characters (a code page 932 lead byte takes the next byte along unless it is the
// last), then the name follows the last '\\', '/' or ':' character whose next character exists
// and is no '\\' or '/'.
size_t NameStart(const std::string& path) {
    std::vector<std::string> chars;
    for (size_t i = 0; i < path.size();) {
        const unsigned char b = static_cast<unsigned char>(path[i]);
        const bool lead = (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc);
        const size_t n = lead && i + 1 < path.size() ? 2 : 1;
        chars.push_back(path.substr(i, n));
        i += n;
    }
    size_t start = 0, offset = 0;
    for (size_t k = 0; k + 1 < chars.size(); ++k) {
        offset += chars[k].size();
        const bool cuts = chars[k] == "\\" || chars[k] == "/" || chars[k] == ":";
        if (cuts && chars[k + 1] != "\\" && chars[k + 1] != "/") start = offset;
    }
    return start;
}

// The numbered form of a path: prefix, digits, suffix, as the product should find it.
struct Numbered {
    bool numbered = false;
    std::string prefix, digits, suffix;
    int64_t value = 0;
    std::string Path(int64_t n) const { return prefix + ZeroPadded(n, digits.size()) + suffix; }
};

// The leftmost maximal digit run of the file name directly followed by '.', from the product's
// own finder; for short names the regular expression itself must agree.
Numbered Expect(const std::string& path) {
    Numbered e;
    const size_t name = NameStart(path);
    FUZZ_CHECK(PathFindFileNameA(path.c_str()) == path.c_str() + name);
    size_t begin = 0, end = 0;
    const bool found = FindSequenceNumber(path.c_str(), begin, end);
    if (path.size() - name <= kRegexLimit) {
        static const std::regex pattern("^(.*?\\D?)(\\d+)(\\..*)$");
        const std::string file_name = path.substr(name);
        std::smatch m;
        const bool matched = std::regex_search(file_name, m, pattern);
        FUZZ_CHECK(matched == found);
        if (matched) {
            FUZZ_CHECK(name + size_t(m.position(2)) == begin);
            FUZZ_CHECK(name + size_t(m.position(2) + m.length(2)) == end);
        }
    }
    if (!found) return e;
    FUZZ_CHECK(name <= begin && begin < end && end < path.size() && path[end] == '.');
    e.prefix = path.substr(0, begin);
    e.digits = path.substr(begin, end - begin);
    e.suffix = path.substr(end);
    for (char c : e.digits) {
        FUZZ_CHECK(IsDigit(c));
        e.value = std::min<int64_t>(e.value * 10 + (c - '0'), int64_t{1} << 40);
    }
    const std::string pattern =
        Doubled(e.prefix) + "%0" + std::to_string(e.digits.size()) + "d" + Doubled(e.suffix);
    e.numbered = e.value <= std::numeric_limits<int32_t>::max() && pattern.size() <= 4095;
    return e;
}

// One conversion "%0<width>d"; every other '%' is half of a "%%".
void CheckPattern(const char* pattern, size_t width) {
    int conversions = 0;
    for (const char* p = pattern; *p; ++p) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        ++conversions;
        FUZZ_CHECK(p[1] == '0');
        const std::string w = std::to_string(width);
        FUZZ_CHECK(std::strncmp(p + 2, w.c_str(), w.size()) == 0 && p[2 + w.size()] == 'd');
        p += 2 + w.size();
    }
    FUZZ_CHECK(conversions == 1);
}

std::string ExpectedFramePath(const Numbered& e, const std::string& path, int32_t frame_count,
                              int32_t dupnum, int32_t frame) {
    if (frame_count < 1) return path.size() <= 4095 ? path : "";
    const int64_t n = e.value + frame / std::max(dupnum, int32_t{1});
    if (n > std::numeric_limits<int32_t>::max() || n < std::numeric_limits<int32_t>::min())
        return "";
    const std::string p = e.Path(n);
    return p.size() <= 4095 ? p : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    const int32_t frame = ReadInt(data);
    const int32_t dupnum = ReadInt(data + 4);
    const size_t answer_bytes = std::min<size_t>(data[8], size - 9);
    g_probes = Probes{data + 9, answer_bytes * 8, {}};
    const char* text = reinterpret_cast<const char*>(data + 9 + answer_bytes);
    const std::string path(text, strnlen(text, size - 9 - answer_bytes));

    const Numbered e = Expect(path);
    Sequence found{-1, -1, {}};
    std::memset(found.name_format, 'x', sizeof found.name_format);
    StandInSetPathExists(AnswerExists);
    DetectSequence(path.c_str(), found);
    StandInSetPathExists(nullptr);
    const std::string message = StandInTakeDebugOutput();

    FUZZ_CHECK(std::memchr(found.name_format, '\0', sizeof found.name_format) != nullptr);
    if (!e.numbered) {
        FUZZ_CHECK(found.first_number == 0 && found.frame_count == 0 && message.empty());
        FUZZ_CHECK(g_probes.seen.empty());
        for (char c : found.name_format) FUZZ_CHECK(c == '\0');
    } else {
        FUZZ_CHECK(found.first_number == e.value);
        FUZZ_CHECK(message == found.name_format);
        CheckPattern(found.name_format, e.digits.size());
        // Formatted with the number it was found with, the pattern gives the path back.
        // Leading zeros make a path of any length from a short pattern: size the buffer by it.
        std::vector<char> rebuilt(path.size() + 2);
        const int n = std::snprintf(rebuilt.data(), rebuilt.size(), found.name_format,
                                    int(found.first_number));
        FUZZ_CHECK(size_t(n) == path.size() && rebuilt.data() == path);
        // Each probe is the next number's path. The run is the answers before the first
        // "missing"; it also ends before a path that would not fit or a number past the range.
        int32_t yes = 0;
        for (size_t k = 0; k < g_probes.seen.size(); ++k) {
            const std::string& probe = g_probes.seen[k];
            FUZZ_CHECK(probe.size() <= 4095);
            FUZZ_CHECK(probe == e.Path(e.value + int64_t(k)));
            const bool exists = Answer(k);
            if (exists)
                ++yes;
            else
                FUZZ_CHECK(k + 1 == g_probes.seen.size());
        }
        FUZZ_CHECK(found.frame_count == yes);
        if (size_t(yes) == g_probes.seen.size()) {
            const int64_t next = e.value + yes;
            FUZZ_CHECK(next > std::numeric_limits<int32_t>::max() || e.Path(next).size() > 4095);
        }
    }

    // The mapping for the detected run, and for a run of at least one file whatever was found.
    for (const int32_t count : {found.frame_count, std::max(found.frame_count, int32_t{1})}) {
        if (count >= 1 && !e.numbered) continue;
        Sequence run = found;
        run.frame_count = count;
        char out[kPathSize];
        std::memset(out, 'x', sizeof out);
        FrameFilePath(run, path.c_str(), dupnum, frame, out);
        FUZZ_CHECK(std::memchr(out, '\0', sizeof out) != nullptr);
        FUZZ_CHECK(std::string(out) == ExpectedFramePath(e, path, count, dupnum, frame));
    }
    return 0;
}
