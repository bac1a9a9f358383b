// The stand-ins' test hooks, which only the native build has.

#include "platform/win32.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// With a name set, GetModuleFileNameA reports that name: "C:\app\host.exe" is 15 characters, so it
// fits the 16-byte buffer with its terminator, and the count excludes the terminator.
TEST(GetModuleFileNameA, ReportsTheTestsName) {
    char name[16];
    StandInSetModuleFileName("C:\\app\\host.exe");
    EXPECT_EQ(GetModuleFileNameA(nullptr, name, sizeof name), 15u);
    EXPECT_STREQ(name, "C:\\app\\host.exe");
    // Clearing the name lets later tests see the real executable again.
    StandInSetModuleFileName(nullptr);
}

TEST(GetModuleFileNameA, CutsTheTestsNameToTheBuffer) {
    char name[16];
    StandInSetModuleFileName("C:\\app\\editor.exe");
    // "C:\app\editor.exe" has 17 characters, so 15 are kept before the terminator, and the count
    // is the buffer's full size, 16.
    EXPECT_EQ(GetModuleFileNameA(nullptr, name, sizeof name), 16u);
    EXPECT_STREQ(name, "C:\\app\\editor.e");
    StandInSetModuleFileName(nullptr);
}

TEST(GetModuleFileNameA, ReportsTheExecutableWithoutATestsName) {
    StandInSetModuleFileName(nullptr);
    char real[4096];
    ASSERT_GT(GetModuleFileNameA(nullptr, real, sizeof real), 0u);
    EXPECT_TRUE(fs::equivalent(real, "/proc/self/exe"));
}

TEST(OutputDebugStringA, IsCapturedInOrder) {
    // This first take empties output left by earlier tests; "a%" checks that the text is kept as
    // given, not read as a format.
    StandInTakeDebugOutput();
    OutputDebugStringA("a%");
    OutputDebugStringA("b");
    EXPECT_EQ(StandInTakeDebugOutput(), "a%b");
    EXPECT_EQ(StandInTakeDebugOutput(), "");
}

}  // namespace
