/*
 * Implements the Win32 calls of platform/win32.h on POSIX systems over the C library, stat and
 * /proc. HostPath turns Windows paths into host paths one code page 932 character at a time, so a
 * trail byte 0x5C is never taken for a separator. The profile calls read the whole file into Lines
 * and locate section and key with Find, and the writer rewrites every line with its own
 * terminator. One mutex guards the test hooks' globals: the module name override, the debug log
 * and the path-exists hook.
 */
#include "platform/win32.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::mutex g_mutex;  // guards the test hooks' state; tests may call from several threads
// Tells an override of the empty string apart from no override.
bool g_module_name_set = false;
std::string g_module_name;
std::string g_debug_output;
BOOL (*g_path_exists)(LPCSTR) = nullptr;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Code page 932's lead bytes: each starts a character of two bytes.
bool IsLeadByte(char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The bytes of the character at p: 0 at the terminator; a lead byte right before the
// terminator stands alone.
std::size_t CharLength(const char* p) {
    if (!*p) return 0;
    return IsLeadByte(*p) && p[1] ? 2 : 1;
}

// Windows paths name folders with '\\'; this file system wants '/'. The second byte of a
// double-byte character stays as it is, whatever its value.
std::string HostPath(const char* path) {
    std::string host;
    // CharLength steps over whole characters, so a lead byte's partner is appended with it and
    // never tested against '\\': the pair 0x95 0x5C is copied unchanged.
    for (std::size_t i = 0, n; (n = CharLength(path + i)) > 0; i += n) {
        if (path[i] == '\\')
            host += '/';
        else
            host.append(path + i, n);
    }
    return host;
}

std::string_view Trim(std::string_view s) {
    // Only space, tab and carriage return are blanks, so a '\r' left on a last line that has no
    // '\n' is dropped here.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only ASCII letters are folded; the bytes of double-byte characters must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// One line of a profile file: its text without the terminator, and the terminator itself
// ("\r\n", "\n" or none), kept so that a rewrite leaves untouched lines byte for byte.
struct Line {
    std::string text;
    std::string ending;
};

bool ReadLines(const std::string& path, std::vector<Line>& lines) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::string all;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) all.append(chunk, n);
    std::fclose(f);
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        Line line;
        // The last line without '\n' keeps an empty ending, so a rewrite adds no terminator the
        // file did not have.
        if (end == std::string::npos) {
            line.text = all.substr(start);
            start = all.size();
        } else {
            line.text = all.substr(start, end - start);
            line.ending = "\n";
            start = end + 1;
        }
        // A '\r' before the '\n' moves into the ending: "a" CR LF gives text "a" and ending CR LF.
        if (!line.ending.empty() && !line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.ending = "\r\n";
        }
        lines.push_back(std::move(line));
    }
    return true;
}

// "[name]" lines open a section; returns false for any other line.
bool SectionName(const std::string& text, std::string_view& name) {
    const std::string_view t = Trim(text);
    if (t.empty() || t.front() != '[') return false;
    const std::size_t close = t.find(']');
    // Without ']' the rest of the line is the name: "[abc" names abc, and "[x]" gives x through
    // substr(1, 1).
    name = Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return true;
}

// "key=value" lines; returns false for lines without '='.
bool KeyValue(const std::string& text, std::string_view& key, std::string_view& value) {
    // Splits at the first '=', so a value may itself hold '=', and the key may be empty.
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos) return false;
    const std::string_view t(text);
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

// Locates section and key: section_line is the header's index (lines.size() when absent),
// key_line the key's index (npos when absent), last_line the section's last non-blank line.
struct Place {
    std::size_t section_line;
    std::size_t key_line;
    std::size_t last_line;
};

Place Find(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    Place place{lines.size(), std::string::npos, lines.size()};
    std::size_t i = 0;
    std::string_view name;
    // Only the first header with the name counts; keys under a later header of the same name are
    // never found.
    for (; i < lines.size(); ++i)
        if (SectionName(lines[i].text, name) && SameName(name, section)) break;
    if (i == lines.size()) return place;
    place.section_line = place.last_line = i;
    for (++i; i < lines.size() && !SectionName(lines[i].text, name); ++i) {
        // Blank lines are skipped, so last_line stays on the section's last content line and a new
        // key goes before any blank lines that separate it from the next section.
        if (Trim(lines[i].text).empty()) continue;
        place.last_line = i;
        std::string_view k, v;
        if (place.key_line == std::string::npos && KeyValue(lines[i].text, k, v) &&
            SameName(k, key))
            place.key_line = i;
    }
    return place;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (flags != GMEM_FIXED) return nullptr;
    // Asking for at least one byte keeps a zero-byte request from taking malloc(0)'s possibly null
    // result.
    return std::malloc(bytes ? bytes : 1);
}

HGLOBAL GlobalFree(HGLOBAL block) {
    std::free(block);
    return nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR name, DWORD size) {
    if (module || !name || size == 0) return 0;
    std::string full;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        full = g_module_name;
        if (!g_module_name_set) {
            std::vector<char> link(65536);
            // readlink writes no NUL; its returned count is the text's length.
            const ssize_t n = readlink("/proc/self/exe", link.data(), link.size());
            if (n <= 0) return 0;
            full.assign(link.data(), std::size_t(n));
        }
    }
    // A name that does not fit is cut: 10 bytes into size 8 copy 7 and a NUL and return 8.
    if (full.size() >= size) {
        std::memcpy(name, full.data(), size - 1);
        name[size - 1] = '\0';
        return size;
    }
    std::memcpy(name, full.c_str(), full.size() + 1);
    return DWORD(full.size());
}

BOOL PathRemoveFileSpecA(LPSTR path) {
    if (!path) return FALSE;
    char* p = path;
    char* cut = path;
    // A leading separator (or the two of a network name) is a root and stays.
    if (IsSeparator(*p)) cut = ++p;
    if (IsSeparator(*p)) cut = ++p;
    // cut follows the last separator outside a root: "C:\dir\file" ends at the second '\' and
    // gives "C:\dir", while "C:\file" keeps "C:\".
    for (; *p; p += CharLength(p)) {
        if (IsSeparator(*p)) {
            cut = p;
        } else if (*p == ':') {
            cut = p + 1;
            if (IsSeparator(p[1])) cut = ++p + 1;  // "C:\" keeps its separator
        }
    }
    // With nothing after cut, as for "C:\" or an empty path, the text stays as it was.
    if (!*cut) return FALSE;
    *cut = '\0';
    return TRUE;
}

LPSTR PathFindFileNameA(LPCSTR path) {
    const char* name = path;
    for (const char* p = path; p && *p; p += CharLength(p))
        if ((IsSeparator(*p) || *p == ':') && p[1] && !IsSeparator(p[1])) name = p + 1;
    return const_cast<LPSTR>(name);
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_text, LPSTR out,
                               DWORD size, LPCSTR file_name) {
    if (!out || size == 0) return 0;
    // The default is the answer when the file, section or key is missing, or section or key is
    // null.
    std::string value = default_text ? default_text : "";
    std::vector<Line> lines;
    if (section && key && file_name && ReadLines(HostPath(file_name), lines)) {
        const Place place = Find(lines, section, key);
        std::string_view k, v;
        if (place.key_line != std::string::npos && KeyValue(lines[place.key_line].text, k, v)) {
            // One pair of the same quote around the whole trimmed value is removed: 'x' gives x,
            // while a double quote closed by a single one stays.
            if (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\''))
                v = v.substr(1, v.size() - 2);
            value = std::string(v);
        }
    }
    // A long value is cut to size - 1 bytes: five bytes into size 4 copy three and return 3.
    const std::size_t n = value.size() < size ? value.size() : size - 1;
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return DWORD(n);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file_name) {
    if (!section || !key || !value || !file_name) return FALSE;
    const std::string path = HostPath(file_name);
    std::vector<Line> lines;
    // An unreadable or missing file counts as empty, so the write produces a file holding only the
    // new section.
    ReadLines(path, lines);
    const Place place = Find(lines, section, key);
    if (place.key_line != std::string::npos) {
        std::string_view k, v;
        KeyValue(lines[place.key_line].text, k, v);
        // The key keeps its spelling from the file and the line its ending; blanks around '=' are
        // dropped.
        lines[place.key_line].text = std::string(k) + "=" + value;
    } else {
        std::vector<Line> added;
        if (place.section_line == lines.size())
            added.push_back(Line{"[" + std::string(section) + "]", "\r\n"});
        added.push_back(Line{std::string(key) + "=" + value, "\r\n"});
        // A new key follows its section's last content line, and a new section goes at the end;
        // added lines end in CR LF.
        const std::size_t at =
            place.section_line == lines.size() ? lines.size() : place.last_line + 1;
        // A last line without a terminator gets CR LF so the added lines do not join it.
        if (at > 0 && lines[at - 1].ending.empty()) lines[at - 1].ending = "\r\n";
        lines.insert(lines.begin() + std::ptrdiff_t(at), added.begin(), added.end());
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return FALSE;
    bool ok = true;
    for (const Line& line : lines) {
        ok = ok && std::fwrite(line.text.data(), 1, line.text.size(), f) == line.text.size();
        ok = ok && std::fwrite(line.ending.data(), 1, line.ending.size(), f) == line.ending.size();
    }
    // fclose runs even after a failed write, and its own failure also fails the call.
    ok = std::fclose(f) == 0 && ok;
    return ok ? TRUE : FALSE;
}

BOOL PathFileExistsA(LPCSTR path) {
    BOOL (*hook)(LPCSTR);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        hook = g_path_exists;
    }
    // The hook receives the path as given, null included.
    if (hook) return hook(path);
    struct stat info;
    return path && *path && stat(HostPath(path).c_str(), &info) == 0 ? TRUE : FALSE;
}

BOOL GetFileAttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS level, void* data) {
    struct stat info;
    if (!path || !*path || level != GetFileExInfoStandard || !data) return FALSE;
    if (stat(HostPath(path).c_str(), &info) != 0) return FALSE;
    // From the Unix epoch, 1970-01-01, to Windows' file times, which count from 1601-01-01.
    constexpr int64_t kEpochSeconds = 11644473600;
    // Seconds move to 1601 before scaling to 100 ns ticks, and nanoseconds are truncated to whole
    // ticks: 1 s and 999 ns after 1970 give 116444736010000009.
    const uint64_t ticks = uint64_t(int64_t{info.st_mtim.tv_sec} + kEpochSeconds) * 10000000u +
                           uint64_t(info.st_mtim.tv_nsec) / 100u;
    const uint64_t size = uint64_t(info.st_size);
    WIN32_FILE_ATTRIBUTE_DATA out{};
    out.dwFileAttributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    // FILETIME holds the low half first.
    out.ftLastWriteTime = {DWORD(ticks), DWORD(ticks >> 32)};
    out.nFileSizeHigh = DWORD(size >> 32);
    out.nFileSizeLow = DWORD(size);
    std::memcpy(data, &out, sizeof out);
    return TRUE;
}

void OutputDebugStringA(LPCSTR text) {
    if (!text) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Texts accumulate with no separator between them until StandInTakeDebugOutput takes them.
    g_debug_output += text;
}

void StandInSetModuleFileName(const char* name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_module_name_set = name != nullptr;
    g_module_name = name ? name : "";
}

std::string StandInTakeDebugOutput() {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::string taken;
    // The swap empties the log under the lock, so no text is taken twice or lost between reading
    // and clearing.
    taken.swap(g_debug_output);
    return taken;
}

void StandInSetPathExists(BOOL (*hook)(LPCSTR path)) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_path_exists = hook;
}
