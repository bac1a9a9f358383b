// The real settings dialog, opened through the module's config entry and driven from a second
// thread the way a user would: read the edits, type, press a button or a key.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "settings/dialog_ids.h"
#include "tests/plugin/support.h"
#include "tests/support/bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/windows/module.h"

namespace {

// Per the tests below, kOk and kEnterKey are expected to save, while kCancel, kEscapeKey and
// kCloseBox are expected to discard.
enum class Action { kOk, kEnterKey, kCancel, kEscapeKey, kCloseBox };

// The three edit texts are compared as exact strings, so formatting such as four decimals is part
// of what is checked.
struct Texts {
    std::string upper, ex, dupnum;
    bool operator==(const Texts& o) const {
        return upper == o.upper && ex == o.ex && dupnum == o.dupnum;
    }
};

// Lets gtest print a Texts value in failure messages.
std::ostream& operator<<(std::ostream& os, const Texts& t) {
    return os << '{' << t.upper << ", " << t.ex << ", " << t.dupnum << '}';
}

// Text longer than 259 characters is truncated. If the call fails, the zeroed buffer yields an
// empty string.
std::string ItemText(HWND dlg, int id) {
    char text[260] = {};
    GetDlgItemTextA(dlg, id, text, sizeof text);
    return text;
}

// A dialog window of this process; with visible_only, once the modal loop has shown it.
HWND FindDialog(bool visible_only) {
    HWND w = nullptr;
    // Enumerates top-level windows of the dialog class one after another, keeping the first that
    // belongs to this process.
    while ((w = FindWindowExA(nullptr, w, "#32770", nullptr)) != nullptr) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        // With visible_only false, a dialog still being created, before the modal loop shows it,
        // is also found.
        if (pid == GetCurrentProcessId() && (!visible_only || IsWindowVisible(w))) return w;
    }
    return nullptr;
}

// The shown dialog; null if it does not show within 30 s (a loaded machine is slow).
HWND WaitForDialog() {
    // 3000 tries x 10 ms = 30 s.
    for (int i = 0; i < 3000; ++i) {
        if (HWND w = FindDialog(true)) return w;
        Sleep(10);
    }
    return nullptr;
}

// Written by the user thread and read only after the join, which orders those writes before the
// reads.
struct Session {
    int result = 0;      // what the config entry returned
    bool shown = false;  // the dialog appeared
    Texts texts;         // what the edits showed
    int focus = 0;       // id of the control with the keyboard focus
};

// Runs the config entry on this thread; a second thread records what the dialog shows, types
// edits into it and then ends it with action.
Session RunDialog(const std::vector<std::pair<int, std::string>>& edits, Action action) {
    Session s;
    std::atomic<bool> returned{false};
    // This thread plays the user while the main thread sits in config's modal loop.
    std::thread user([&] {
        HWND dlg = WaitForDialog();
        if (dlg == nullptr) {
            // Never leave the modal loop waiting: cancel whatever dialog exists until it ends.
            while (!returned) {
                if (HWND any = FindDialog(false)) PostMessageA(any, WM_COMMAND, IDCANCEL, 0);
                Sleep(50);
            }
            return;
        }
        s.shown = true;
        // Read before typing, so these are the texts the dialog initialised itself with.
        s.texts = {ItemText(dlg, IDC_UPPER), ItemText(dlg, IDC_EX), ItemText(dlg, IDC_DUPNUM)};
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        // Asks the dialog's own thread for its focus window; focus stays 0 if the call fails.
        if (GetGUIThreadInfo(GetWindowThreadProcessId(dlg, nullptr), &gui)) {
            s.focus = GetDlgCtrlID(gui.hwndFocus);
        }
        // Each text is set before the ending action is posted, so the edits already hold it when
        // OK or Enter is handled.
        for (const auto& [id, text] : edits) SetDlgItemTextA(dlg, id, text.c_str());
        // Keys go to the control that has the focus, falling back to the upper edit when none was
        // reported.
        HWND focus = gui.hwndFocus != nullptr ? gui.hwndFocus : GetDlgItem(dlg, IDC_UPPER);
        switch (action) {
            case Action::kOk:
                // Posts the button's notification with its window handle, as a real click on OK
                // would.
                PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                             LPARAM(GetDlgItem(dlg, IDOK)));
                break;
            case Action::kCancel:
                PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                             LPARAM(GetDlgItem(dlg, IDCANCEL)));
                break;
            case Action::kEnterKey:
                // The key goes to the focused control rather than the dialog. The kEnterKey case
                // expects the dialog's handling to treat it as OK.
                PostMessageA(focus, WM_KEYDOWN, VK_RETURN, 0);
                break;
            case Action::kEscapeKey:
                PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0);
                break;
            case Action::kCloseBox:
                // The same system command the title bar's close box sends.
                PostMessageA(dlg, WM_SYSCOMMAND, SC_CLOSE, 0);
                break;
        }
    });
    // Called directly rather than through the thunk, with a null parent.
    s.result = Table().config(nullptr, Module());
    returned = true;
    user.join();
    return s;
}

// Reads the three keys of the [settings] section. "(absent)" marks a missing key so it differs
// from an empty value.
Texts Stored() {
    const std::string file = SettingsFile();
    Texts t;
    for (auto [key, out] : {std::pair{"upper", &t.upper}, {"ex", &t.ex}, {"dupnum", &t.dupnum}}) {
        char text[260];
        GetPrivateProfileStringA("settings", key, "(absent)", text, sizeof text, file.c_str());
        *out = text;
    }
    return t;
}

class Dialog : public ::testing::Test {
  protected:
    void SetUp() override {
        // Removing the settings file gives every test the defaults unless it stores a file itself.
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display for the dialog";
        std::filesystem::remove(SettingsFile());
    }
    // Removes the file again so no later test starts from this test's values.
    void TearDown() override { std::filesystem::remove(SettingsFile()); }

    // Binary mode writes the text byte for byte, keeping its \r\n line ends as given.
    void Store(const char* text) { std::ofstream(SettingsFile(), std::ios::binary) << text; }
};

// One save scenario: the file before, the texts expected on show, what is typed, how the dialog
// ends, and what the file must then hold.
struct SaveCase {
    const char* name;
    const char* file;  // settings file before the dialog opens; null: none
    Texts shown;
    std::vector<std::pair<int, std::string>> typed;
    Action action;
    Texts stored;
};

class DialogSaves : public Dialog, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(DialogSaves, WhatTheEditsHold) {
    const SaveCase& c = GetParam();
    if (c.file != nullptr) Store(c.file);
    const Session s = RunDialog(c.typed, c.action);
    ASSERT_TRUE(s.shown);
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.texts, c.shown);
    // The upper edit must have the keyboard focus when the dialog opens.
    EXPECT_EQ(s.focus, IDC_UPPER);
    // Read after config has returned, so the save is complete.
    EXPECT_EQ(Stored(), c.stored);
}

// upper=1.23456 is shown rounded to four decimals as 1.2346, and ex=2.2 as 2.2000.
const char kStored[] = "[settings]\r\nupper=1.23456\r\nex=2.2\r\ndupnum=24\r\n";

// Traced from the cases: "1e3" becomes 1000.0000. "abc" and "" become 0. " -2x" skips the space
// and stops at x, giving -2.0000. "0,5" stops at the comma, giving 0.0000. dupnum "2.5" keeps 2.
// "99999999999" is stored as 2147483647, and 1e300 keeps the short form 1e+300.
INSTANTIATE_TEST_SUITE_P(
    Dialog, DialogSaves,
    ::testing::Values(SaveCase{"NoFileShowsDefaultsAndOkCreatesIt",
                               nullptr,
                               {"0.0000", "0.4545", "60"},
                               {},
                               Action::kOk,
                               {"0.0000", "0.4545", "60"}},
                      SaveCase{"StoredValuesShowFourDecimals",
                               kStored,
                               {"1.2346", "2.2000", "24"},
                               {},
                               Action::kOk,
                               {"1.2346", "2.2000", "24"}},
                      SaveCase{"TextsConvertByTheFileRules",
                               nullptr,
                               {"0.0000", "0.4545", "60"},
                               {{IDC_UPPER, "1e3"}, {IDC_EX, "abc"}, {IDC_DUPNUM, ""}},
                               Action::kOk,
                               {"1000.0000", "0.0000", "0"}},
                      SaveCase{"CommaEndsTheNumber",
                               nullptr,
                               {"0.0000", "0.4545", "60"},
                               {{IDC_UPPER, " -2x"}, {IDC_EX, "0,5"}, {IDC_DUPNUM, "2.5"}},
                               Action::kOk,
                               {"-2.0000", "0.0000", "2"}},
                      SaveCase{"HugeValueKeepsAShortForm",
                               "[settings]\r\nupper=1e300\r\n",
                               {"1e+300", "0.4545", "60"},
                               {{IDC_DUPNUM, "99999999999"}},
                               Action::kOk,
                               {"1e+300", "0.4545", "2147483647"}},
                      SaveCase{"EnterKeyActsAsOk",
                               nullptr,
                               {"0.0000", "0.4545", "60"},
                               {{IDC_DUPNUM, "24"}},
                               Action::kEnterKey,
                               {"0.0000", "0.4545", "24"}}),
    [](const auto& info) { return std::string(info.param.name); });

class DialogDiscards : public Dialog, public ::testing::WithParamInterface<Action> {};

// The stored file must come through byte for byte unchanged by the typed edits.
TEST_P(DialogDiscards, EditsWhenNotConfirmed) {
    Store(kStored);
    const std::string before = FileBytes(SettingsFile());
    const Session s = RunDialog({{IDC_UPPER, "7"}, {IDC_DUPNUM, "1"}}, GetParam());
    ASSERT_TRUE(s.shown);
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(FileBytes(SettingsFile()), before);
    // A second dialog, cancelled at once, must show the stored values rather than the ones typed
    // before.
    EXPECT_EQ(RunDialog({}, Action::kCancel).texts, (Texts{"1.2346", "2.2000", "24"}));
}

INSTANTIATE_TEST_SUITE_P(Dialog, DialogDiscards,
                         ::testing::Values(Action::kCancel, Action::kEscapeKey, Action::kCloseBox),
                         [](const auto& info) {
                             return info.param == Action::kCancel      ? std::string("Cancel")
                                    : info.param == Action::kEscapeKey ? std::string("EscapeKey")
                                                                       : std::string("CloseBox");
                         });

// With no file, typing and cancelling must not create one.
TEST_F(Dialog, NoFileAndCancelWritesNothing) {
    ASSERT_TRUE(RunDialog({{IDC_EX, "1"}}, Action::kCancel).shown);
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

// Reads any single key, including ones outside the three that Stored covers.
std::string StoredFileOnly(const char* key) {
    char text[260];
    GetPrivateProfileStringA("settings", key, "(absent)", text, sizeof text,
                             SettingsFile().c_str());
    return text;
}

// clip, window and exposure have no edit: OK neither writes them nor disturbs a line already in
// the file.
TEST_F(Dialog, OkWritesNoClipWindowNorExposure) {
    // No file exists, so the file OK creates must hold none of the three keys.
    ASSERT_TRUE(RunDialog({}, Action::kOk).shown);
    EXPECT_EQ(StoredFileOnly("clip"), "(absent)");
    EXPECT_EQ(StoredFileOnly("window"), "(absent)");
    EXPECT_EQ(StoredFileOnly("exposure"), "(absent)");
}

TEST_F(Dialog, OkKeepsTheClipWindowAndExposureLines) {
    // The existing file sets clip, window and exposure, plus upper=1.
    Store("[settings]\r\nclip=2.5\r\nwindow=15\r\nexposure=3\r\nupper=1\r\n");
    ASSERT_TRUE(RunDialog({{IDC_UPPER, "3"}}, Action::kOk).shown);
    EXPECT_EQ(StoredFileOnly("clip"), "2.5");
    EXPECT_EQ(StoredFileOnly("window"), "15");
    EXPECT_EQ(StoredFileOnly("exposure"), "3");
    // upper takes the typed 3; ex and dupnum, absent before, are written with their defaults
    // 0.4545 and 60.
    EXPECT_EQ(Stored(), (Texts{"3.0000", "0.4545", "60"}));
}

// A clip open while the dialog saves keeps its values; one opened afterwards sees the new ones.
TEST_F(Dialog, SaveReachesOnlyLaterOpens) {
    const ScratchFolder scratch("dialog");
    const std::string still = scratch.File("still.hdr");
    const PluginTable& t = Table();
    // Opened before the save, so its frame count must not change when the settings do.
    InputHandlePtr before = t.open(still.c_str());
    ASSERT_TRUE(RunDialog({{IDC_DUPNUM, "5"}}, Action::kOk).shown);
    InputHandlePtr after = t.open(still.c_str());
    InputInfo a{}, b{};
    t.info_get(before, &a);
    t.info_get(after, &b);
    // 60 is the default the first handle kept, and 5 is what the dialog saved.
    EXPECT_EQ(a.frames, 60);
    EXPECT_EQ(b.frames, 5);
    t.close(before);
    t.close(after);
}

}  // namespace
