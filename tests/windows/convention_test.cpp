// The product's entries called the way the 32-bit editor calls them, through checked_call.S:
// default convention (the caller removes the arguments, so ESP is where the caller had it),
// EBX, ESI, EDI and EBP preserved, at every 4-byte stack offset modulo 16.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "tests/plugin/support.h"
#include "tests/support/scratch_folder.h"
#include "tests/windows/checked_call.h"
#include "tests/windows/module.h"
#include "tools/rgbe_writer.h"

namespace {

constexpr int kWidth = 9, kHeight = 4;

uint32_t Word(const void* p) {
    return uint32_t(reinterpret_cast<uintptr_t>(p));
}

class Convention : public ::testing::TestWithParam<uint32_t> {
  protected:
    // Calls fn through the thunk and checks what it recorded.
    uint32_t Call(const char* entry, const void* fn, std::initializer_list<uint32_t> args) {
        // Names the entry in every failure the checks below report, since one test makes many
        // calls.
        SCOPED_TRACE(entry);
        // The thunk takes a pointer and a count, so the argument words are first laid out
        // contiguously.
        const std::vector<uint32_t> words(args);
        CallRecord r{};
        const uint32_t result =
            CheckedCall(fn, words.data(), uint32_t(words.size()), GetParam(), &r);
        // Confirms the thunk placed ESP at the requested offset, so each parameter really covers
        // its own alignment.
        EXPECT_EQ(r.esp_at_call % 16, GetParam());
        // Zero means the entry left its arguments for the caller to remove. An entry that popped
        // them would show a positive count, and the cast to int32_t keeps a negative difference
        // readable.
        EXPECT_EQ(int32_t(r.esp_after - r.esp_at_call), 0) << "bytes the entry removed";
        // The thunk loads sentinels into the four callee-saved registers before the call, and any
        // entry that changes one without restoring it fails here.
        EXPECT_EQ(r.ebx, kSentinelEbx);
        EXPECT_EQ(r.esi, kSentinelEsi);
        EXPECT_EQ(r.edi, kSentinelEdi);
        EXPECT_EQ(r.ebp, kSentinelEbp);
        // The result is the entry's EAX.
        return result;
    }
};

// Walks the whole host sequence through the thunk: table, init, open, info_get, read_video, close,
// then config and exit.
TEST_P(Convention, EveryEntryAsTheEditorCallsIt) {
    const void* get =
        reinterpret_cast<const void*>(GetProcAddress(Module(), "GetInputPluginTable"));
    ASSERT_NE(get, nullptr);
    // The table pointer returned in EAX must be the same one an ordinary call to the export gives.
    const auto* t = reinterpret_cast<const PluginTable*>(Call("GetInputPluginTable", get, {}));
    ASSERT_EQ(t, &Table());

    const ScratchFolder scratch("convention");
    const std::string path = scratch.File("still.hdr");
    std::vector<rgbe::Pixel> px;
    // The first component rises by 3 per pixel, so a frame's bytes depend on pixel position.
    for (int i = 0; i < kWidth * kHeight; ++i) px.push_back(rgbe::FromFloat(i * 3.0f, 40, 5));
    ASSERT_TRUE(rgbe::WriteFile(path, rgbe::Image(kWidth, kHeight, px)));

    EXPECT_EQ(Call("init", reinterpret_cast<const void*>(t->init), {}), 1u);
    const uint32_t ih = Call("open", reinterpret_cast<const void*>(t->open), {Word(path.c_str())});
    ASSERT_NE(ih, 0u);
    InputInfo info{};
    EXPECT_EQ(Call("info_get", reinterpret_cast<const void*>(t->info_get), {ih, Word(&info)}), 1u);
    // A still is reported as dupnum frames; 60 is the default that the dialog tests show with no
    // settings file.
    EXPECT_EQ(info.frames, 60);

    // The frame equals one read by an ordinary call.
    std::vector<uint32_t> frame(kWidth * kHeight), direct(kWidth * kHeight);
    // Reads frame 59, the last, through the thunk; 9 x 4 pixels x 4 bytes = 144 bytes.
    EXPECT_EQ(Call("read_video", reinterpret_cast<const void*>(t->read_video),
                   {ih, 59, Word(frame.data())}),
              uint32_t(kWidth * kHeight * 4));
    // An ordinary call reads frame 0. Equality shows that both the thunked path and the frame
    // index leave a still's bytes unchanged.
    EXPECT_EQ(t->read_video(reinterpret_cast<InputHandlePtr>(uintptr_t(ih)), 0, direct.data()),
              kWidth * kHeight * 4);
    EXPECT_EQ(frame, direct);
    EXPECT_EQ(Call("close", reinterpret_cast<const void*>(t->close), {ih}), 1u);

    // The dialog part runs only with an X display.
    if (std::getenv("DISPLAY") != nullptr) {
        // The settings dialog: a second thread cancels it once it shows.
        std::atomic<bool> returned{false};
        // config runs a modal loop that blocks this thread, so a second thread posts IDCANCEL to
        // each visible dialog of this process until config returns.
        std::thread user([&] {
            while (!returned) {
                HWND w = nullptr;
                // "#32770" is the standard dialog window class. Passing the previous w continues
                // the enumeration after it.
                while ((w = FindWindowExA(nullptr, w, "#32770", nullptr)) != nullptr) {
                    DWORD pid = 0;
                    GetWindowThreadProcessId(w, &pid);
                    if (pid == GetCurrentProcessId() && IsWindowVisible(w)) {
                        PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
                    }
                }
                Sleep(20);
            }
        });
        // Arguments are a null parent window and the module handle.
        EXPECT_EQ(Call("config", reinterpret_cast<const void*>(t->config), {0, Word(Module())}),
                  1u);
        // Set only after config returns, which stops the polling loop; the join comes before
        // `returned` goes out of scope.
        returned = true;
        user.join();
    }
    EXPECT_EQ(Call("exit", reinterpret_cast<const void*>(t->exit), {}), 1u);
}

// Four offsets cover every 4-byte position modulo 16, with test names such as Mod16_8.
INSTANTIATE_TEST_SUITE_P(StackOffset, Convention, ::testing::Values(0u, 4u, 8u, 12u),
                         [](const auto& info) { return "Mod16_" + std::to_string(info.param); });

}  // namespace
