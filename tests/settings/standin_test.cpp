#include "platform/win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class ProfileFile : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device seed;
        dir_ = fs::temp_directory_path() / ("voravoz-profile-" + std::to_string(seed()));
        fs::create_directories(dir_);
        // Windows-style separator: the stand-ins must take it as a folder separator.
        path_ = dir_.string() + "\\\\p.ini";
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Write(const std::string& text) { std::ofstream(dir_ / "p.ini", std::ios::binary) << text; }
    std::string Read() {
        std::ifstream in(dir_ / "p.ini", std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::string Get(const char* section, const char* key, DWORD size = 260) {
        std::string out(size, '#');
        const DWORD n =
            GetPrivateProfileStringA(section, key, "dflt", &out[0], size, path_.c_str());
        EXPECT_EQ(n, std::string(out.c_str()).size());
        return out.c_str();
    }

    fs::path dir_;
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

TEST_F(ProfileFile, WritesCreateReplaceAndKeepTheRest) {
    EXPECT_TRUE(WritePrivateProfileStringA("s", "a", "1", path_.c_str()));
    EXPECT_EQ(Read(), "[s]\r\na=1\r\n");
    EXPECT_TRUE(WritePrivateProfileStringA("s", "b", "2", path_.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("S", "A", "3", path_.c_str()));
    EXPECT_EQ(Read(), "[s]\r\na=3\r\nb=2\r\n");

    Write("; keep\n[t]\nx=1\n\n[s]\nb=2\n\n[u]\ny=2");
    EXPECT_TRUE(WritePrivateProfileStringA("s", "c", "3", path_.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("v", "d", "4", path_.c_str()));
    EXPECT_EQ(Read(), "; keep\n[t]\nx=1\n\n[s]\nb=2\nc=3\r\n\n[u]\ny=2\r\n[v]\r\nd=4\r\n");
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
        {"/usr/bin/host", "/usr/bin", TRUE},
        {"/host", "/", TRUE},
        {"host.exe", "", TRUE},
        {"C:\\dir\\", "C:\\dir", TRUE},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        EXPECT_EQ(PathRemoveFileSpecA(&path[0]), c.removed) << c.path;
        EXPECT_EQ(std::string(path.c_str()), c.expected) << c.path;
    }
}

TEST(PathFileExistsA, TrueForFilesAndFolders) {
    const fs::path dir = fs::temp_directory_path() / "voravoz-exists";
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "file") << "x";
    EXPECT_TRUE(PathFileExistsA((dir.string() + "\\file").c_str()));
    EXPECT_TRUE(PathFileExistsA((dir.string() + "\\folder").c_str()));
    EXPECT_FALSE(PathFileExistsA((dir.string() + "\\none").c_str()));
    EXPECT_FALSE(PathFileExistsA(""));
    fs::remove_all(dir);
}

TEST(GetModuleFileNameA, ReportsTheExecutableOrTheTestsName) {
    char name[16];
    StandInSetModuleFileName("C:\\app\\host.exe");
    EXPECT_EQ(GetModuleFileNameA(nullptr, name, sizeof name), 15u);
    EXPECT_STREQ(name, "C:\\app\\host.exe");
    StandInSetModuleFileName("C:\\app\\editor.exe");
    EXPECT_EQ(GetModuleFileNameA(nullptr, name, sizeof name), 16u);  // cut
    EXPECT_STREQ(name, "C:\\app\\editor.e");
    StandInSetModuleFileName(nullptr);
    char real[4096];
    ASSERT_GT(GetModuleFileNameA(nullptr, real, sizeof real), 0u);
    EXPECT_TRUE(fs::equivalent(real, "/proc/self/exe"));
}

TEST(OutputDebugStringA, IsCapturedInOrder) {
    StandInTakeDebugOutput();
    OutputDebugStringA("a%");
    OutputDebugStringA("b");
    EXPECT_EQ(StandInTakeDebugOutput(), "a%b");
    EXPECT_EQ(StandInTakeDebugOutput(), "");
}

}  // namespace
