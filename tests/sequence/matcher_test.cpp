#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <regex>
#include <string>

#include "platform/win32.h"
#include "sequence/sequence.h"
#include "tests/support/small_stack.h"

namespace {

struct Split {
    bool numbered;
    std::string prefix, digits, suffix;
};

Split SplitPath(const std::string& path) {
    std::size_t begin = 0, end = 0;
    if (!FindSequenceNumber(path.c_str(), begin, end)) return {false, "", "", ""};
    return {true, path.substr(0, begin), path.substr(begin, end - begin), path.substr(end)};
}

void ExpectSplit(const std::string& path, const Split& expected) {
    const Split got = SplitPath(path);
    EXPECT_EQ(got.numbered, expected.numbered) << path;
    EXPECT_EQ(got.prefix, expected.prefix) << path;
    EXPECT_EQ(got.digits, expected.digits) << path;
    EXPECT_EQ(got.suffix, expected.suffix) << path;
}

TEST(FindSequenceNumber, TakesTheFirstRunFollowedByAPoint) {
    struct Case {
        std::string path;
        Split expected;
    };
    const Case cases[] = {
        {"D:\\shots\\shot001.hdr", {true, "D:\\shots\\shot", "001", ".hdr"}},
        {"clips\\ver1.2\\shot001.hdr", {true, "clips\\ver1.2\\shot", "001", ".hdr"}},
        {"shot_001_v2.hdr", {true, "shot_001_v", "2", ".hdr"}},
        {"frame10.5.hdr", {true, "frame", "10", ".5.hdr"}},
        {"img.0001.hdr", {true, "img.", "0001", ".hdr"}},
        {"0001.hdr", {true, "", "0001", ".hdr"}},
        {"100%\\shot01.hdr", {true, "100%\\shot", "01", ".hdr"}},
        {"12.", {true, "", "12", "."}},
        {"shot001", {false, "", "", ""}},
        {"x123y.hdr", {false, "", "", ""}},
        {"2016\\image.hdr", {false, "", "", ""}},
        {".1.hdr", {true, ".", "1", ".hdr"}},
        {"", {false, "", "", ""}},
    };
    for (const Case& c : cases) ExpectSplit(c.path, c.expected);
}

// Folders are named after versions, dates and programs; their digits are never the number.
// '\x95\x5c' is one double-byte character of code page 932 whose second byte is '\\'.
TEST(FindSequenceNumber, TakesTheNumberFromTheFileNameOnly) {
    const std::string dbcs = "\x95\x5c";
    struct Case {
        std::string path;
        Split expected;
    };
    const Case cases[] = {
        {"D:\\renders\\v1.2\\frame0001.hdr", {true, "D:\\renders\\v1.2\\frame", "0001", ".hdr"}},
        {"D:/renders/v1.2/frame0001.hdr", {true, "D:/renders/v1.2/frame", "0001", ".hdr"}},
        {"D:\\shoot\\2024.12.14\\sky.hdr", {false, "", "", ""}},
        {"D:/shoot/2024.12.14/sky.hdr", {false, "", "", ""}},
        {"C:\\Radiance 5.4\\out\\shot001.hdr",
         {true, "C:\\Radiance 5.4\\out\\shot", "001", ".hdr"}},
        {"a\\1.2/3.4\\b5.6/frame7.hdr", {true, "a\\1.2/3.4\\b5.6/frame", "7", ".hdr"}},
        {"2.0/x/1.1\\y.hdr", {false, "", "", ""}},
        {"v1.2\\frame10.5.hdr", {true, "v1.2\\frame", "10", ".5.hdr"}},
        {"v1.2/img.0001.hdr", {true, "v1.2/img.", "0001", ".hdr"}},
        {"v1.2\\0001.hdr", {true, "v1.2\\", "0001", ".hdr"}},
        {"v1.2/shot_001_v2.hdr", {true, "v1.2/shot_001_v", "2", ".hdr"}},
        // ':' ends a drive's part too; a trailing separator stays with the name.
        {"C:shot01.hdr", {true, "C:shot", "01", ".hdr"}},
        {"v1.2:shot.hdr", {false, "", "", ""}},
        {"v1.2\\shot.hdr\\", {false, "", "", ""}},
        {"v1.2\\shot01.hdr\\", {true, "v1.2\\shot", "01", ".hdr\\"}},
        {"v1.2\\\\shot01.hdr", {true, "v1.2\\\\shot", "01", ".hdr"}},
        // A double-byte character ending in 0x5c separates nothing, in a folder or in the name.
        {dbcs + "1.2\\shot01.hdr", {true, dbcs + "1.2\\shot", "01", ".hdr"}},
        {"v1.2" + dbcs + "shot01.hdr", {true, "v", "1", ".2" + dbcs + "shot01.hdr"}},
        {"clips\\v1.2" + dbcs + "01.hdr", {true, "clips\\v", "1", ".2" + dbcs + "01.hdr"}},
        {"clips\\" + dbcs + "01.hdr", {true, "clips\\" + dbcs, "01", ".hdr"}},
        {"9.9\\shot" + dbcs, {false, "", "", ""}},
    };
    for (const Case& c : cases) ExpectSplit(c.path, c.expected);
}

// The matcher must give the groups of the regular expression it replaces on every file name,
// line breaks included (the expression's '.' stops at them, its \D takes them); the folder
// part joins the prefix.
void ExpectSameAsRegex(const std::regex& re, const std::string& path) {
    const std::size_t folder = std::size_t(PathFindFileNameA(path.c_str()) - path.c_str());
    const std::string name = path.substr(folder);
    std::smatch m;
    const bool matched = std::regex_search(name, m, re);
    const Split got = SplitPath(path);
    ASSERT_EQ(got.numbered, matched) << '"' << path << '"';
    if (!matched) return;
    ASSERT_EQ(got.prefix, path.substr(0, folder) + m.str(1)) << '"' << path << '"';
    ASSERT_EQ(got.digits, m.str(2)) << '"' << path << '"';
    ASSERT_EQ(got.suffix, m.str(3)) << '"' << path << '"';
}

TEST(FindSequenceNumber, AgreesWithTheRegularExpression) {
    const std::regex re("^(.*?\\D?)(\\d+)(\\..*)$", std::regex::ECMAScript);
    const std::string alphabet = "a7.\n\r";
    // Every path of up to seven characters over the alphabet.
    std::string path;
    std::function<void(std::size_t)> all = [&](std::size_t length) {
        ExpectSameAsRegex(re, path);
        if (length == 7 || ::testing::Test::HasFatalFailure()) return;
        for (char c : alphabet) {
            path.push_back(c);
            all(length + 1);
            path.pop_back();
        }
    };
    all(0);
    // And longer ones with more kinds of bytes.
    const std::string wider = "ab019.\\/:%_\n\xe3\x95";
    std::mt19937 random(3);
    for (int i = 0; i < 20000 && !::testing::Test::HasFatalFailure(); ++i) {
        std::string p;
        for (int k = int(random() % 40); k > 0; --k) p += wider[random() % wider.size()];
        ExpectSameAsRegex(re, p);
    }
}

// Paths of the largest size, 4095 bytes, with long runs of digits and of other bytes, on the
// 1 MiB stack that Windows gives the host's threads.
TEST(FindSequenceNumber, LargestPathsFitASmallStack) {
    const std::size_t n = 4095;
    struct Case {
        std::string path;
        std::size_t digits;  // 0: not numbered
    };
    const Case cases[] = {
        {"a" + std::string(n - 5, '0') + ".hdr", n - 5},
        {"a" + std::string(n - 5, '9') + ".hdr", n - 5},
        {std::string(n - 5, 'a') + "1.hdr", 1},
        {std::string(n, '1'), 0},
        {std::string(n - 4, '5') + ".hdr", n - 4},
        {std::string(n - 4, 'x') + ".hdr", 0},
        {std::string(n / 2, '1') + "_" + std::string(n / 2, '2'), 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.path.size(), n);
        bool numbered = false;
        std::size_t begin = 0, end = 0;
        Sequence found;
        ASSERT_TRUE(RunOnOneMebibyteStack([&] {
            numbered = FindSequenceNumber(c.path.c_str(), begin, end);
            DetectSequence(c.path.c_str(), found);
        }));
        EXPECT_EQ(numbered, c.digits != 0);
        if (numbered) {
            EXPECT_EQ(end - begin, c.digits);
        }
        EXPECT_EQ(found.frame_count, 0);
    }
}

}  // namespace
