#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "sequence/sequence.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder (its name has no digits before a '.') with the files and folders a case
// names; a name ending in '/' is a folder. Names are bytes in the system's code page.
class SequenceFolder : public ::testing::Test {
  protected:
    void SetUp() override {
#ifndef _WIN32
        StandInTakeDebugOutput();
#endif
    }

    // Creates every folder on the way, then the file unless the name ends in '/'. A '/' byte
    // is never part of a double-byte character, so splitting at it is safe.
    void Create(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            for (std::size_t slash = name.find('/'); slash != std::string::npos;
                 slash = name.find('/', slash + 1))
                MakeCodePageFolder(Path(name.substr(0, slash)));
            if (name.back() != '/') std::ofstream(Path(name)) << "x";
        }
    }
    // The path of a name inside the folder, '/' written as the system's separator.
    std::string Path(const std::string& name) const {
        return Preferred((root_ / "").string() + name);
    }
    // The pattern expected for a name inside the folder, '%' of the folder doubled.
    std::string Pattern(const std::string& name_pattern) const {
        std::string dir;
        for (char c : (root_ / "").string()) dir += c == '%' ? "%%" : std::string(1, c);
        return Preferred(dir + name_pattern);
    }
    static std::string Preferred(std::string path) {
        std::replace(path.begin(), path.end(), '/', char(fs::path::preferred_separator));
        return path;
    }

    const ScratchFolder scratch_{"seq"};
    const fs::path& root_ = scratch_.path();
};

std::vector<std::string> Numbered(const char* format, int from, int to) {
    std::vector<std::string> names;
    for (int i = from; i <= to; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, format, i);
        names.push_back(name);
    }
    return names;
}

struct DetectCase {
    const char* name;
    std::vector<std::string> files;
    std::string opened;
    int32_t first_number;
    int32_t frame_count;
    std::string pattern;  // empty: not numbered
};

const DetectCase kDetectCases[] = {
    {"whole-run", Numbered("shot%03d.hdr", 1, 120), "shot001.hdr", 1, 120, "shot%03d.hdr"},
    {"mid-series", Numbered("shot%03d.hdr", 1, 120), "shot050.hdr", 50, 71, "shot%03d.hdr"},
    // Digits of folders are never the number: versions, dates, program folders, nested.
    {"version-folder",
     {"clips/ver1.2/shot001.hdr", "clips/ver1.2/shot002.hdr", "clips/ver2.2/shot001.hdr"},
     "clips/ver1.2/shot001.hdr",
     1,
     2,
     "clips/ver1.2/shot%03d.hdr"},
    {"date-folders-hold-stills",
     {"2024.12.14/sky.hdr", "2025.12.14/sky.hdr"},
     "2024.12.14/sky.hdr",
     0,
     0,
     ""},
    {"program-folder",
     {"Radiance 5.4/out/shot001.hdr", "Radiance 5.4/out/shot002.hdr"},
     "Radiance 5.4/out/shot001.hdr",
     1,
     2,
     "Radiance 5.4/out/shot%03d.hdr"},
    {"nested-numbered-folders",
     {"1.0/2.0/v3.1/frame7.hdr", "1.0/2.0/v3.1/frame8.hdr", "2.0/2.0/v3.1/frame7.hdr"},
     "1.0/2.0/v3.1/frame7.hdr",
     7,
     2,
     "1.0/2.0/v3.1/frame%01d.hdr"},
    {"backslash-folders",
     {"v1.2/shot01.hdr", "v1.2/shot02.hdr"},
     "v1.2\\shot01.hdr",
     1,
     2,
     "v1.2\\shot%02d.hdr"},
    // '\x95\x5c' is one character of code page 932; its second byte is no separator.
    {"double-byte-folder",
     {"\x95\x5c"
      "1.2/shot01.hdr",
      "\x95\x5c"
      "1.2/shot02.hdr"},
     "\x95\x5c"
     "1.2/shot01.hdr",
     1,
     2,
     "\x95\x5c"
     "1.2/shot%02d.hdr"},
    {"double-byte-name",
     {"v1.2\x95\x5cshot01.hdr", "v2.2\x95\x5cshot01.hdr"},
     "v1.2\x95\x5cshot01.hdr",
     1,
     2,
     "v%01d.2\x95\x5cshot01.hdr"},
    {"run-not-before-point",
     {"shot_001_v2.hdr", "shot_001_v3.hdr"},
     "shot_001_v2.hdr",
     2,
     2,
     "shot_001_v%01d.hdr"},
    {"first-qualifying-run",
     {"frame10.5.hdr", "frame11.5.hdr"},
     "frame10.5.hdr",
     10,
     2,
     "frame%02d.5.hdr"},
    {"point-before-digits", {"img.0001.hdr", "img.0002.hdr"}, "img.0001.hdr", 1, 2, "img.%04d.hdr"},
    {"width-grows", {"shot9.hdr", "shot10.hdr", "shot11.hdr"}, "shot9.hdr", 9, 3, "shot%01d.hdr"},
    {"padded-successor-not-found", {"shot9.hdr", "shot010.hdr"}, "shot9.hdr", 9, 1, "shot%01d.hdr"},
    {"gap-ends-the-run",
     {"shot01.hdr", "shot02.hdr", "shot04.hdr"},
     "shot01.hdr",
     1,
     2,
     "shot%02d.hdr"},
    {"percent-folder",
     {"100%/shot01.hdr", "100%/shot02.hdr"},
     "100%/shot01.hdr",
     1,
     2,
     "100%%/shot%02d.hdr"},
    {"folder-member",
     {"shot01.hdr", "shot02.hdr", "shot03.hdr/"},
     "shot01.hdr",
     1,
     3,
     "shot%02d.hdr"},
    {"opened-file-missing", {}, "shot07.hdr", 7, 0, "shot%02d.hdr"},
    {"no-extension", {"shot001"}, "shot001", 0, 0, ""},
    {"digits-inside-name", {"x123y.hdr"}, "x123y.hdr", 0, 0, ""},
    {"digits-only-in-folder", {"2016/image.hdr"}, "2016/image.hdr", 0, 0, ""},
    {"largest-number", {"x2147483647.hdr"}, "x2147483647.hdr", 2147483647, 1, "x%010d.hdr"},
    {"leading-zeros-keep-it-small",
     {"x0002147483647.hdr"},
     "x0002147483647.hdr",
     2147483647,
     1,
     "x%013d.hdr"},
    {"number-too-large", {"x2147483648.hdr", "x2147483649.hdr"}, "x2147483648.hdr", 0, 0, ""},
    // The file after 2147483647 is never probed, even when it exists.
    {"probe-stops-at-the-limit",
     {"x2147483646.hdr", "x2147483647.hdr", "x2147483648.hdr"},
     "x2147483646.hdr",
     2147483646,
     2,
     "x%010d.hdr"},
};

TEST_F(SequenceFolder, DetectsNumberCountAndPattern) {
    for (const DetectCase& c : kDetectCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_);
        fs::create_directories(root_);
        Create(c.files);
        Sequence found{-1, -1, {}};
        std::fill(std::begin(found.name_format), std::end(found.name_format), 'x');
        DetectSequence(Path(c.opened).c_str(), found);
        EXPECT_EQ(found.first_number, c.first_number);
        EXPECT_EQ(found.frame_count, c.frame_count);
        EXPECT_EQ(std::string(found.name_format), c.pattern.empty() ? "" : Pattern(c.pattern));
        if (c.pattern.empty()) {
            EXPECT_EQ(std::string(found.name_format, kPathSize), std::string(kPathSize, '\0'));
        }
#ifndef _WIN32
        // The pattern, exactly as stored, goes to the debugger; nothing when not numbered.
        EXPECT_EQ(StandInTakeDebugOutput(), found.name_format);
#endif
    }
}

TEST(DetectSequence, BareNameHasAnEmptyPrefix) {
    Sequence found;
    DetectSequence("0001.hdr", found);
    EXPECT_STREQ(found.name_format, "%04d.hdr");
    EXPECT_EQ(found.first_number, 1);
}

// A pattern longer than 4095 bytes makes the path not numbered.
TEST(DetectSequence, PatternMustFitWhole) {
    struct Case {
        std::string path;
        bool numbered;
    };
    // "a", then p '%' doubled, "%01d" and ".hdr": 2p + 9 bytes.
    const Case cases[] = {
        {"a" + std::string(2043, '%') + "1.hdr", true},
        {"a" + std::string(2044, '%') + "1.hdr", false},
        {std::string(4087, 'a') + "1.hdr", true},
        {std::string(4088, 'a') + "1.hdr", false},
    };
    for (const Case& c : cases) {
        Sequence found{-1, -1, {}};
        DetectSequence(c.path.c_str(), found);
        EXPECT_EQ(found.first_number, c.numbered ? 1 : 0);
        EXPECT_EQ(found.frame_count, 0);
        EXPECT_EQ(found.name_format[0] != '\0', c.numbered);
        if (c.numbered) {
            // Each '%' doubled, the digit "1" become "%01d".
            const auto percents = std::count(c.path.begin(), c.path.end(), '%');
            EXPECT_EQ(std::strlen(found.name_format), c.path.size() + std::size_t(percents) + 3);
        }
    }
#ifndef _WIN32
    StandInTakeDebugOutput();
#endif
}

#ifndef _WIN32
// A probed path longer than 4095 bytes ends the run. The file that such a path cut to 4095
// bytes would name exists here and must not be counted.
TEST_F(SequenceFolder, ProbeEndsAtAPathThatDoesNotFit) {
    const fs::path dir = DeepFolder(root_, 4095 - std::string("/s9999.hdr").size());
    std::ofstream(dir / "s9999.hdr") << "x";
    std::ofstream(dir / "s10000.hd") << "x";
    const std::string opened = (dir / "s9999.hdr").string();
    ASSERT_EQ(opened.size(), 4095u);
    Sequence found;
    DetectSequence(opened.c_str(), found);
    StandInTakeDebugOutput();
    EXPECT_EQ(found.first_number, 9999);
    EXPECT_EQ(found.frame_count, 1);
}
#endif

}  // namespace
