#include "settings/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "settings/number_text.h"
#include "tests/settings/comma_locale.h"
#include "tests/support/bytes.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// The settings file of a host whose executable lies in a fresh folder (natively), or the one
// beside the test program (on Windows, where the real executable decides), removed around
// each test.
class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
#ifndef _WIN32
        StandInSetModuleFileName(scratch_.File("host.exe").c_str());
#endif
        char path[kPathSize];
        ASSERT_TRUE(SettingsFilePath(path));
        path_ = path;
        Remove();
    }
    void TearDown() override {
        Remove();
#ifndef _WIN32
        StandInSetModuleFileName(nullptr);
#endif
    }

    void Remove() {
        std::remove(FsPath().c_str());
    }
    // The composed path always joins the file name with '\\'. Outside Windows those become '/', so
    // std::ofstream, std::remove and FileBytes reach the same file the profile calls open through
    // path_.
    std::string FsPath() const {
        std::string p = path_;
#ifndef _WIN32
        for (char& c : p)
            if (c == '\\') c = '/';
#endif
        return p;
    }
    void Write(const std::string& text) {
        std::ofstream(FsPath(), std::ios::binary) << text;
    }
    std::string Read() const {
        return FileBytes(FsPath());
    }
    // Reads through the same profile call the code under test uses, so "<absent>" comes back
    // exactly when the key is missing from the section.
    std::string Stored(const char* key, const char* section = "settings") const {
        char text[kSettingTextSize];
        GetPrivateProfileStringA(section, key, "<absent>", text, sizeof text, path_.c_str());
        return text;
    }

#ifndef _WIN32
    const ScratchFolder scratch_{"settings"};
#endif
    std::string path_;
};

// Only upper, ex and dupnum are checked here. A NaN expectation is checked with isnan, because a
// NaN never compares equal.
struct LoadCase {
    const char* name;
    std::string file;  // empty: no file
    double upper;
    double ex;
    int32_t dupnum;
};

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A missing key keeps its default, but a key with empty text reads as 0, as "empty-values" shows
// with 0.0 and 0 in place of 0.4545 and 60. Sections and keys match whatever their case, and
// blanks and a pair of quotes around the text are dropped. In "cut-at-259", upper's '1' and 258
// zeros fill 259 characters, so the '5' is lost and the value is 1e258. dupnum's 258 zeros and the
// '7' also fill 259, dropping the '9' and leaving 7.
const LoadCase kLoadCases[] = {
    {"no-file", "", 0.0, 0.4545, 60},
    {"other-section", "[other]\r\nupper=5\r\nex=5\r\ndupnum=5\r\n", 0.0, 0.4545, 60},
    {"only-ex", "[settings]\r\nex=2.2\r\n", 0.0, 2.2, 60},
    {"text-after-numbers", "[settings]\r\nupper=abc\r\nex=1.5e1\r\ndupnum=24fps\r\n", 0.0, 15.0,
     24},
    {"comma-ends-the-number", "[settings]\r\nex=0,5\r\n", 0.0, 0.0, 60},
    {"empty-values", "[settings]\r\nupper=\r\nex=\r\ndupnum=\r\n", 0.0, 0.0, 0},
    {"dupnum-saturates", "[settings]\ndupnum=99999999999\n", 0.0, 0.4545, INT32_MAX},
    {"dupnum-negative", "[settings]\ndupnum=-5\n", 0.0, 0.4545, -5},
    {"non-finite", "[settings]\nupper=inf\nex=nan\n", kInf, kNan, 60},
    {"hexadecimal", "[settings]\nupper=0x1p3\n", 8.0, 0.4545, 60},
    {"blanks-and-quotes", "[Settings]\nUPPER =  \"2.5\"  \nex= 3 \n", 2.5, 3.0, 60},
    // Values are cut to 259 characters before conversion: the trailing digit is lost.
    {"cut-at-259",
     "[settings]\nupper=1" + std::string(258, '0') + "5\ndupnum=" + std::string(258, '0') + "79\n",
     1e258, 0.4545, 7},
};

TEST_F(SettingsFile, LoadsTextsByTheRules) {
    for (const LoadCase& c : kLoadCases) {
        SCOPED_TRACE(c.name);
        Remove();
        if (!c.file.empty()) Write(c.file);
        // The fields are upper, ex, dupnum, clip, window and exposure, in that order. Each starts
        // at -1, so a field the load fails to set shows up as a mismatch instead of matching a
        // zero by chance.
        Settings s{-1.0, -1.0, -1, -1.0, -1, -1};
        LoadSettings(s);
        if (std::isnan(c.upper))
            EXPECT_TRUE(std::isnan(s.upper));
        else
            EXPECT_EQ(s.upper, c.upper);
        if (std::isnan(c.ex))
            EXPECT_TRUE(std::isnan(s.ex));
        else
            EXPECT_EQ(s.ex, c.ex);
        EXPECT_EQ(s.dupnum, c.dupnum);
    }
}

// Every result must also have a clear sign bit, so "-0", "-nan" and "-inf" must all end at +0. A
// value above 0 is kept however small, so 1e-300 survives, while "1,5" reads only the 1.
struct ClipCase {
    const char* name;
    const char* line;  // the clip line of the file; null: no such line
    double clip;
};

// The floating-point rule, then 0 unless above 0, and at most 100.
const ClipCase kClipCases[] = {
    {"absent", nullptr, 0.0},
    {"empty", "clip=", 0.0},
    {"zero", "clip=0", 0.0},
    {"one", "clip=1", 1.0},
    {"fraction", "clip=0.25", 0.25},
    {"tiny", "clip=1e-300", 1e-300},
    {"blanks-and-quotes", "clip = \"2.5\" ", 2.5},
    {"text-after-the-number", "clip=5%", 5.0},
    {"comma-ends-the-number", "clip=1,5", 1.0},
    {"hexadecimal", "clip=0x1p1", 2.0},
    {"negative", "clip=-3", 0.0},
    {"negative-zero", "clip=-0", 0.0},
    {"not-a-number", "clip=nan", 0.0},
    {"negative-not-a-number", "clip=-nan", 0.0},
    {"no-number", "clip=abc", 0.0},
    {"exactly-100", "clip=1e2", 100.0},
    {"above-100", "clip=100.0001", 100.0},
    {"far-above-100", "clip=1e300", 100.0},
    {"infinity", "clip=inf", 100.0},
    {"minus-infinity", "clip=-inf", 0.0},
};

TEST_F(SettingsFile, LoadsClipTexts) {
    for (const ClipCase& c : kClipCases) {
        SCOPED_TRACE(c.name);
        // Every file also holds ex=2, and checking ex confirms the file was read. Write replaces
        // the whole file on each pass, so no case sees another case's line.
        Write(std::string("[settings]\r\nex=2\r\n") + (c.line ? c.line : "") + "\r\n");
        Settings s{-1.0, -1.0, -1, -1.0, -1, -1};
        LoadSettings(s);
        EXPECT_EQ(s.clip, c.clip);
        EXPECT_FALSE(std::signbit(s.clip));
        EXPECT_EQ(s.ex, 2.0);
    }
}

// Window texts are read as integers first, so "2.9" gives 2, "1e1" gives 1 and "0x10" gives 0.
// Text beyond int32 saturates and then clamps to 30 or 0. A blank inside the quotes, as in " 7",
// is skipped by the integer rule.
struct WindowCase {
    const char* name;
    const char* line;  // the window line of the file; null: no such line
    int32_t window;
};

// The integer rule, then 0 unless above 0, and at most 30.
const WindowCase kWindowCases[] = {
    {"absent", nullptr, 0},
    {"empty", "window=", 0},
    {"zero", "window=0", 0},
    {"one", "window=1", 1},
    {"fifteen", "window=15", 15},
    {"exactly-30", "window=30", 30},
    {"above-30", "window=31", 30},
    {"beyond-int32", "window=99999999999", 30},
    {"negative", "window=-3", 0},
    {"below-int32", "window=-99999999999", 0},
    {"fraction-is-cut", "window=2.9", 2},
    {"comma-ends-the-number", "window=4,5", 4},
    {"exponent-is-not-read", "window=1e1", 1},
    {"blanks-and-quotes", "window = \" 7\" ", 7},
    {"plus-sign", "window=+8", 8},
    {"no-number", "window=abc", 0},
    {"hexadecimal-is-not-read", "window=0x10", 0},
};

TEST_F(SettingsFile, LoadsWindowTexts) {
    for (const WindowCase& c : kWindowCases) {
        SCOPED_TRACE(c.name);
        Write(std::string("[settings]\r\nex=2\r\n") + (c.line ? c.line : "") + "\r\n");
        Settings s{-1.0, -1.0, -1, -1.0, -1, -1};
        LoadSettings(s);
        EXPECT_EQ(s.window, c.window);
        EXPECT_EQ(s.ex, 2.0);
    }
}

// "0.9" reads as the integer 0, so it is off, and "on" reads as no number, also off.
// "-99999999999" saturates to INT32_MIN, which is not zero, so it is on.
struct ExposureCase {
    const char* name;
    const char* line;  // the exposure line of the file; null: no such line
    int32_t exposure;
};

// The integer rule, then 0 for 0 and 1 for any other value.
const ExposureCase kExposureCases[] = {
    {"absent", nullptr, 0},
    {"empty", "exposure=", 0},
    {"zero", "exposure=0", 0},
    {"one", "exposure=1", 1},
    {"two-is-on", "exposure=2", 1},
    {"negative-is-on", "exposure=-1", 1},
    {"beyond-int32-is-on", "exposure=99999999999", 1},
    {"below-int32-is-on", "exposure=-99999999999", 1},
    {"fraction-is-cut-to-off", "exposure=0.9", 0},
    {"fraction-above-one", "exposure=1.5", 1},
    {"exponent-is-not-read", "exposure=0e1", 0},
    {"blanks-and-quotes", "exposure = \" 3\" ", 1},
    {"plus-sign", "exposure=+1", 1},
    {"minus-zero", "exposure=-0", 0},
    {"a-word-is-off", "exposure=on", 0},
    {"hexadecimal-is-not-read", "exposure=0x1", 0},
};

TEST_F(SettingsFile, LoadsExposureTexts) {
    for (const ExposureCase& c : kExposureCases) {
        SCOPED_TRACE(c.name);
        Write(std::string("[settings]\r\nex=2\r\n") + (c.line ? c.line : "") + "\r\n");
        Settings s{-1.0, -1.0, -1, -1.0, -1, -1};
        LoadSettings(s);
        EXPECT_EQ(s.exposure, c.exposure);
        EXPECT_EQ(s.ex, 2.0);
    }
}

// The table's absent texts are the documented defaults, and a load without a file gives them.
TEST_F(SettingsFile, DefaultsComeFromTheKeyTable) {
    const Settings d = DefaultSettings();
    EXPECT_EQ(d.upper, 0.0);
    EXPECT_EQ(d.ex, 0.4545);
    EXPECT_EQ(d.dupnum, 60);
    EXPECT_EQ(d.clip, 0.0);
    EXPECT_EQ(d.window, 0);
    EXPECT_EQ(d.exposure, 0);
    // The fixture has already removed the file, so this load must give exactly the defaults.
    Settings s{-1.0, -1.0, -1, -1.0, -1, -1};
    LoadSettings(s);
    EXPECT_EQ(s.upper, d.upper);
    EXPECT_EQ(s.ex, d.ex);
    EXPECT_EQ(s.dupnum, d.dupnum);
    EXPECT_EQ(s.clip, d.clip);
    EXPECT_EQ(s.window, d.window);
    EXPECT_EQ(s.exposure, d.exposure);
}

// Both not a number or equal.
bool Same(double a, double b) {
    return std::isnan(a) ? std::isnan(b) : a == b;
}

struct StoredText {
    const char* section;
    const char* key;
    const char* text;  // "<absent>": no such key
};

struct SaveCase {
    const char* name;
    std::string before;  // the file before the save; empty: none
    Settings saved;
    std::vector<StoredText> stored;  // texts in the file after the save
    const char* kept;                // a line of the file before that the save keeps; null: none
    Settings loaded;                 // a load after the save
};

// The rows trace the write rules through a reload. 1.23456 is stored as "1.2346" and reloads as
// 1.2346, not the original. 1e-9 is stored as "0.0000" and reloads as 0. 1e300 takes the short
// form and comes back exactly. The clip, window and exposure given to the save never reach the
// file. The reloaded 2.5, 12 and 1 come from the lines already in the file, and "exposure=7" reads
// as on.
const SaveCase kSaveCases[] = {
    {"four-decimals",
     "",
     {1.23456, -2.0, -5, 0.0, 0, 0},
     {{"settings", "upper", "1.2346"}, {"settings", "ex", "-2.0000"}, {"settings", "dupnum", "-5"}},
     nullptr,
     {1.2346, -2.0, -5, 0.0, 0, 0}},
    {"large-and-infinite",
     "",
     {1e300, kInf, INT32_MIN, 0.0, 0, 0},
     {{"settings", "upper", "1e+300"},
      {"settings", "ex", "inf"},
      {"settings", "dupnum", "-2147483648"}},
     nullptr,
     {1e300, kInf, INT32_MIN, 0.0, 0, 0}},
    {"tiny-and-minus-infinity",
     "",
     {-kInf, 1e-9, 0, 0.0, 0, 0},
     {{"settings", "upper", "-inf"}, {"settings", "ex", "0.0000"}, {"settings", "dupnum", "0"}},
     nullptr,
     {-kInf, 0.0, 0, 0.0, 0, 0}},
    {"defaults",
     "",
     DefaultSettings(),
     {{"settings", "upper", "0.0000"}, {"settings", "ex", "0.4545"}, {"settings", "dupnum", "60"}},
     nullptr,
     DefaultSettings()},
    {"not-a-number", "", {kNan, -kNan, 1, 0.0, 0, 0}, {}, nullptr, {kNan, kNan, 1, 0.0, 0, 0}},
    // clip, window and exposure are edited in the file only: a save neither writes them nor
    // disturbs a line already there, exposure's text included.
    {"no-clip-window-nor-exposure-written",
     "",
     {1.0, 2.0, 3, 50.0, 20, 1},
     {{"settings", "clip", "<absent>"},
      {"settings", "window", "<absent>"},
      {"settings", "exposure", "<absent>"}},
     nullptr,
     {1.0, 2.0, 3, 0.0, 0, 0}},
    {"clip-window-and-exposure-lines-kept",
     "[settings]\r\nupper=9\r\nclip=2.5\r\nwindow=12\r\nexposure=7\r\ndupnum=1\r\n",
     {1.0, 2.0, 3, 50.0, 20, 0},
     {{"settings", "clip", "2.5"},
      {"settings", "window", "12"},
      {"settings", "exposure", "7"},
      {"settings", "upper", "1.0000"}},
     "exposure=7\r\n",
     {1.0, 2.0, 3, 2.5, 12, 1}},
    {"rest-of-the-file-kept",
     "; comment\r\n[other]\r\nupper=9\r\n[settings]\r\nex=1\r\nkeep=me\r\n",
     {2.0, 3.0, 4, 0.0, 0, 0},
     {{"other", "upper", "9"}, {"settings", "keep", "me"}},
     "; comment",
     {2.0, 3.0, 4, 0.0, 0, 0}},
};

TEST_F(SettingsFile, SavesTheTextFormsAndLoadsThemBack) {
    for (const SaveCase& c : kSaveCases) {
        SCOPED_TRACE(c.name);
        Remove();
        if (!c.before.empty()) Write(c.before);
        SaveSettings(c.saved);
        for (const StoredText& t : c.stored) {
            EXPECT_EQ(Stored(t.key, t.section), t.text) << t.section << "." << t.key;
        }
        if (c.kept != nullptr) {
            EXPECT_NE(Read().find(c.kept), std::string::npos);
        }
        Settings s{};
        LoadSettings(s);
        EXPECT_TRUE(Same(s.upper, c.loaded.upper)) << s.upper;
        EXPECT_TRUE(Same(s.ex, c.loaded.ex)) << s.ex;
        EXPECT_EQ(s.dupnum, c.loaded.dupnum);
        EXPECT_EQ(s.clip, c.loaded.clip);
        EXPECT_EQ(s.window, c.loaded.window);
        EXPECT_EQ(s.exposure, c.loaded.exposure);
    }
}

TEST_F(SettingsFile, TextsUseAPointUnderACommaLocale) {
    CommaLocale comma;
    ASSERT_TRUE(comma.ok()) << "run scripts/setup_locales.sh";
    // The file holds ex=0,5, which reads as 0 here just as in the "C" locale; the save must still
    // write a point.
    Write("[settings]\r\nupper=0.5\r\nex=0,5\r\nwindow=12\r\n");
    Settings s{};
    LoadSettings(s);
    EXPECT_EQ(s.upper, 0.5);
    EXPECT_EQ(s.ex, 0.0);
    EXPECT_EQ(s.window, 12);
    SaveSettings({1.23456, 0.4545, 60, 0.0, 0, 0});
    EXPECT_EQ(Stored("upper"), "1.2346");
    EXPECT_EQ(Stored("ex"), "0.4545");
}

#ifndef _WIN32
TEST_F(SettingsFile, PathIsTheExecutablesDirectoryAndTheFileName) {
    struct Case {
        std::string executable, expected;
    };
    // The directory ends at the executable's last separator, and '\\' plus the file name is always
    // appended. So "/opt/editor/editor" gives "/opt/editor\\voravoz_orera.ini", and the root
    // "C:\\" keeps its own separator before the added one.
    const Case cases[] = {
        {"C:\\Program Files\\Editor\\editor.exe", "C:\\Program Files\\Editor\\voravoz_orera.ini"},
        // A drive root keeps its separator and the pattern adds a second one.
        {"C:\\editor.exe", "C:\\\\voravoz_orera.ini"},
        {"/opt/editor/editor", "/opt/editor\\voravoz_orera.ini"},
    };
    for (const Case& c : cases) {
        StandInSetModuleFileName(c.executable.c_str());
        char path[kPathSize];
        EXPECT_TRUE(SettingsFilePath(path));
        EXPECT_EQ(std::string(path), c.expected);
    }
}

// The composed path takes the directory and 18 characters.
TEST_F(SettingsFile, TheLongestDirectoryThatFitsIsUsed) {
    // Getting dupnum 3 back, together with the file existing in that directory, shows that both
    // save and load used the full directory.
    const fs::path longest = DeepFolder(scratch_.path() / "a", 4077);
    StandInSetModuleFileName((longest / "e.exe").string().c_str());
    SaveSettings({1.0, 2.0, 3, 0.0, 0, 0});
    Settings s{};
    LoadSettings(s);
    EXPECT_EQ(s.dupnum, 3);
    EXPECT_TRUE(fs::exists(longest / "voravoz_orera.ini"));
}

// A directory one character too long must not be cut to a path that names another file: here,
// the file a cut path would name exists and must be neither read nor written.
TEST_F(SettingsFile, TooLongADirectoryIsNeverCut) {
    const std::string seven = "[settings]\r\nupper=7\r\nex=7\r\ndupnum=7\r\n";
    // "voravoz_orera.in" is the name a path cut by one character would give. It holds 7s, so
    // reading it would show up in the loaded values, and its bytes must be unchanged after the
    // save.
    const fs::path too_long = DeepFolder(scratch_.path() / "b", 4078);
    std::ofstream(too_long / "voravoz_orera.in", std::ios::binary) << seven;
    StandInSetModuleFileName((too_long / "e.exe").string().c_str());
    char path[kPathSize];
    EXPECT_FALSE(SettingsFilePath(path));
    // On failure the path is left empty, so a caller never sees part of a path.
    EXPECT_STREQ(path, "");
    Settings s{};
    LoadSettings(s);
    EXPECT_EQ(s.upper, DefaultSettings().upper);
    EXPECT_EQ(s.ex, DefaultSettings().ex);
    EXPECT_EQ(s.dupnum, DefaultSettings().dupnum);
    SaveSettings({1.0, 2.0, 3, 0.0, 0, 0});
    EXPECT_EQ(FileBytes((too_long / "voravoz_orera.in").string()), seven);
}

TEST_F(SettingsFile, AnExecutablePathThePlatformCutIsRefused) {
    // Per the test's name, the platform returns a name this long cut short, and SettingsFilePath
    // must then fail instead of building a path from it.
    StandInSetModuleFileName(scratch_.File(std::string(5000, 'e')).c_str());
    char path[kPathSize];
    EXPECT_FALSE(SettingsFilePath(path));
}
#endif

}  // namespace
