// The Win32 calls the plug-in makes, one table each. Natively they test the stand-ins; the
// Windows build runs the same tables against the real functions (under Wine with a Japanese
// locale, for code page 932), so any difference between the two fails a case.

#include "platform/win32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// One character of code page 932, the host's, whose second byte is '\\'.
const std::string kDoubleByte = "\x95\x5c";

// The double-byte cases hold only where the system's code page is 932, as the stand-ins assume.
void RequireCodePage932() {
#ifdef _WIN32
    ASSERT_EQ(GetACP(), 932u) << "run under a Japanese locale: LC_ALL=ja_JP.UTF-8 for Wine";
#endif
}

class ProfileFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // Windows-style separator: the stand-ins must take it as a folder separator.
        path_ = dir_.string() + "\\\\p.ini";
    }

    void Write(const std::string& text) { std::ofstream(dir_ / "p.ini", std::ios::binary) << text; }
    std::string Read() { return FileBytes((dir_ / "p.ini").string()); }
    std::string Get(const char* section, const char* key, DWORD size = 260) {
        std::string out(size, '#');
        const DWORD n =
            GetPrivateProfileStringA(section, key, "dflt", &out[0], size, path_.c_str());
        EXPECT_EQ(n, std::string(out.c_str()).size());
        return out.c_str();
    }

    const ScratchFolder scratch_{"profile"};
    const fs::path& dir_ = scratch_.path();
    std::string path_;
};

TEST_F(ProfileFile, ReadsValuesOrTheDefault) {
    EXPECT_EQ(Get("s", "k"), "dflt");  // no file
    Write(
        "; note\r\n[s]\r\nk=v\r\nempty=\r\n  spaced  =  a b  \r\nq=\"x y\"\r\nsq='z'\r\n"
        "half=\"x\r\nK2=case\r\n[t]\r\nk=t-value\r\n[s]\r\nlate=no\r\n");
    struct Case {
        const char *section, *key, *expected;
    };
    const Case cases[] = {
        {"s", "k", "v"},          {"S", "K", "v"},     {"s", "empty", ""},
        {"s", "spaced", "a b"},   {"s", "q", "x y"},   {"s", "sq", "z"},
        {"s", "half", "\"x"},     {"s", "k2", "case"}, {"t", "k", "t-value"},
        {"s", "missing", "dflt"}, {"u", "k", "dflt"},  {"s", "late", "dflt"},
    };
    for (const Case& c : cases) EXPECT_EQ(Get(c.section, c.key), c.expected) << c.key;
}

TEST_F(ProfileFile, CutsValuesToTheBuffer) {
    Write("[s]\nlong=" + std::string(300, 'x') + "\n");
    EXPECT_EQ(Get("s", "long"), std::string(259, 'x'));
    EXPECT_EQ(Get("s", "long", 4), "xxx");
}

// The lines of a file that hold something, without their ends.
std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

TEST_F(ProfileFile, WritesCreateAndReplace) {
    EXPECT_TRUE(WritePrivateProfileStringA("s", "a", "1", path_.c_str()));
    EXPECT_EQ(Read(), "[s]\r\na=1\r\n");
    EXPECT_TRUE(WritePrivateProfileStringA("s", "b", "2", path_.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("S", "A", "3", path_.c_str()));
    EXPECT_EQ(Read(), "[s]\r\na=3\r\nb=2\r\n");
}

TEST_F(ProfileFile, WritesKeepTheRestOfTheFile) {
    Write("; keep\n[t]\nx=1\n\n[s]\nb=2\n\n[u]\ny=2");
    EXPECT_TRUE(WritePrivateProfileStringA("s", "c", "3", path_.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("v", "d", "4", path_.c_str()));
    const std::vector<std::string> kept = {"; keep", "[t]", "x=1", "[s]", "b=2",
                                           "c=3",    "[u]", "y=2", "[v]", "d=4"};
    EXPECT_EQ(TextLines(Read()), kept);
#ifndef _WIN32
    // The stand-in also keeps line ends and blank lines; Wine rewrites the file with CRLF and
    // without blank lines, which no reader of the values can tell apart.
    EXPECT_EQ(Read(), "; keep\n[t]\nx=1\n\n[s]\nb=2\nc=3\r\n\n[u]\ny=2\r\n[v]\r\nd=4\r\n");
#endif
}

TEST_F(ProfileFile, AFailedWriteReportsFalse) {
    const std::string missing = dir_.string() + "/no/such/folder.ini";
    EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v", missing.c_str()));
}

TEST(PathRemoveFileSpecA, RemovesTheLastComponent) {
    struct Case {
        std::string path, expected;
        BOOL removed;
    };
    const Case cases[] = {
        {"C:\\dir\\host.exe", "C:\\dir", TRUE},
        {"C:\\host.exe", "C:\\", TRUE},
        {"C:\\", "C:\\", FALSE},
        {"\\host.exe", "\\", TRUE},
        {"host.exe", "", TRUE},
        {"C:\\dir\\", "C:\\dir", TRUE},
        {"C:\\dir\\" + kDoubleByte, "C:\\dir", TRUE},
        {"C:\\" + kDoubleByte + "\\host.exe", "C:\\" + kDoubleByte, TRUE},
    };
    ASSERT_NO_FATAL_FAILURE(RequireCodePage932());
    for (const Case& c : cases) {
        std::string path = c.path;
        EXPECT_EQ(PathRemoveFileSpecA(&path[0]), c.removed) << c.path;
        EXPECT_EQ(std::string(path.c_str()), c.expected) << c.path;
    }
}

#ifndef _WIN32
// The native executable's own path, which GetModuleFileNameA reports, names folders with '/',
// so the stand-in cuts there too. Windows never reports such a path, and its PathRemoveFileSpecA
// takes '/' as part of a name.
TEST(PathRemoveFileSpecA, NativePathsAlsoEndAtASlash) {
    struct Case {
        std::string path, expected;
    };
    const Case cases[] = {
        {"/usr/bin/host", "/usr/bin"},
        {"/host", "/"},
        {"/opt/" + kDoubleByte + "/host", "/opt/" + kDoubleByte},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        EXPECT_TRUE(PathRemoveFileSpecA(&path[0])) << c.path;
        EXPECT_EQ(std::string(path.c_str()), c.expected) << c.path;
    }
}
#endif

TEST(PathFindFileNameA, FindsTheNameAfterTheLastSeparator) {
    struct Case {
        std::string path;
        std::size_t name;  // where the file name starts
    };
    const Case cases[] = {
        {"C:\\a\\b.hdr", 5},
        {"a/b", 2},
        {"a\\/b", 3},
        {"\\\\server\\share", 9},
        {"", 0},
        {"\\", 0},
        // A trailing separator stays with the name.
        {"C:\\dir\\", 3},
        {"a\\", 0},
        // ':' ends a drive's part, unless a separator follows.
        {"C:foo", 2},
        {"x:", 0},
        {"a:\\b/", 3},
        {"::", 1},
        {":/a", 2},
        // A double-byte character's second byte is never a separator, even one that follows.
        {kDoubleByte + "a", 0},
        {"d\\" + kDoubleByte, 2},
        {"d\\" + kDoubleByte + "\\x", 5},
        {"v1.2" + kDoubleByte + "shot01.hdr", 0},
        {"ab\x81\\shot1.hdr", 0},
        {"\x81\\\\x", 3},
        // A lead byte that ends the text stands alone.
        {"a\x81", 0},
        {"a\\\x81", 2},
    };
    ASSERT_NO_FATAL_FAILURE(RequireCodePage932());
    for (const Case& c : cases)
        EXPECT_EQ(PathFindFileNameA(c.path.c_str()), c.path.c_str() + c.name) << c.path;
    EXPECT_EQ(PathFindFileNameA(nullptr), nullptr);
}

// Code page 932 leads a double-byte character with 0x81-0x9F and 0xE0-0xFC; every other byte,
// half-width katakana included, is a character of its own.
TEST(PathFindFileNameA, KnowsEveryLeadByte) {
    ASSERT_NO_FATAL_FAILURE(RequireCodePage932());
    for (int b = 1; b < 256; ++b) {
        const bool lead = (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc);
        const std::string path = std::string(1, char(b)) + "\\x";
        EXPECT_EQ(PathFindFileNameA(path.c_str()), path.c_str() + (lead ? 0 : 2)) << "byte " << b;
    }
}

TEST(PathFileExistsA, TrueForFilesAndFolders) {
    const ScratchFolder scratch("exists");
    const fs::path& dir = scratch.path();
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "file") << "x";
    EXPECT_TRUE(PathFileExistsA((dir.string() + "\\file").c_str()));
    EXPECT_TRUE(PathFileExistsA((dir.string() + "\\folder").c_str()));
    EXPECT_FALSE(PathFileExistsA((dir.string() + "\\none").c_str()));
    EXPECT_FALSE(PathFileExistsA(""));
}

uint64_t Ticks(const FILETIME& t) {
    return uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime;
}

// The size and last-write time that tell a rewritten file from the one seen before.
TEST(GetFileAttributesExA, GivesSizeLastWriteTimeAndFolders) {
    const ScratchFolder scratch("attributes");
    const fs::path& dir = scratch.path();
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "file", std::ios::binary) << "12345";
    const std::string file = dir.string() + "\\file";
    // A whole second: some C runtimes set and read file times in seconds only.
    const auto then = std::chrono::floor<std::chrono::seconds>(fs::last_write_time(dir / "file"));
    fs::last_write_time(dir / "file", then);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    const uint64_t before = Ticks(data.ftLastWriteTime);
    fs::last_write_time(dir / "file", then + std::chrono::seconds(10));
    ASSERT_TRUE(GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(Ticks(data.ftLastWriteTime) - before, 100000000u);  // 100 ns ticks

    ASSERT_TRUE(
        GetFileAttributesExA((dir.string() + "\\folder").c_str(), GetFileExInfoStandard, &data));
    EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_FALSE(
        GetFileAttributesExA((dir.string() + "\\none").c_str(), GetFileExInfoStandard, &data));
    EXPECT_FALSE(GetFileAttributesExA("", GetFileExInfoStandard, &data));
}

TEST(PathFileExistsA, TakesADoubleByteCharacterWhole) {
    ASSERT_NO_FATAL_FAILURE(RequireCodePage932());
    const ScratchFolder scratch("exists-932");
    const fs::path& dir = scratch.path();
    const std::string made = dir.string() + char(fs::path::preferred_separator);
    MakeCodePageFolder(made + kDoubleByte);
    std::ofstream(made + kDoubleByte + char(fs::path::preferred_separator) + "shot01.hdr") << "x";
    std::ofstream(made + "v1.2" + kDoubleByte + "shot01.hdr") << "x";
    const std::string base = dir.string() + "\\";
    EXPECT_TRUE(PathFileExistsA((base + kDoubleByte).c_str()));
    EXPECT_TRUE(PathFileExistsA((base + kDoubleByte + "\\shot01.hdr").c_str()));
    EXPECT_TRUE(PathFileExistsA((base + "v1.2" + kDoubleByte + "shot01.hdr").c_str()));
    EXPECT_FALSE(PathFileExistsA((base + kDoubleByte + "\\shot02.hdr").c_str()));
    EXPECT_FALSE(PathFileExistsA((base + "v1.2" + kDoubleByte + "shot02.hdr").c_str()));
}

}  // namespace
