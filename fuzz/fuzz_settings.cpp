// The settings number texts on arbitrary text: the floating-point rule against strtod and the
// integer rule against strtol (saturated to 32 bits), both in the "C" locale, the percent
// rule of clip against a model built on strtod, the window and exposure rules against ones
// built on strtol; then every value the save form writes, for the text's values and for the raw
// bytes taken as doubles and an int, must read back to itself, directly and through the settings
// file: the dialog's keys by SaveSettings, clip, window and exposure (which it leaves as they
// are) by profile writes, all of them by LoadSettings.

#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/check.h"
#include "tests/support/scratch_folder.h"
#include "platform/win32.h"
#include "settings/number_text.h"
#include "settings/settings.h"

namespace {

bool Same(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

int32_t Saturated(long v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

// What a save writes, read back: the same text again, and for every form but "%.4f" (which
// rounds) the very same value.
double CheckWritten(double value) {
    char text[kSettingTextSize];
    DoubleToText(value, text);
    FUZZ_CHECK(std::strlen(text) <= 259);
    char fixed[400];
    const int n = std::snprintf(fixed, sizeof fixed, "%.4f", value);
    const bool is_fixed = std::isfinite(value) && n < kSettingTextSize;
    if (is_fixed) FUZZ_CHECK(std::strcmp(fixed, text) == 0);
    const double back = TextToDouble(text);
    FUZZ_CHECK(Same(back, std::strtod(text, nullptr)));
    if (!is_fixed) FUZZ_CHECK(Same(back, value));
    char again[kSettingTextSize];
    DoubleToText(back, again);
    FUZZ_CHECK(std::strcmp(text, again) == 0);
    return back;
}

// The percent rule: not a number and values not above 0 give 0, values above 100 give 100.
double PercentModel(double value) {
    if (std::isnan(value) || value <= 0.0) return 0.0;
    return value > 100.0 ? 100.0 : value;
}

// The window rule: values not above 0 give 0, values above 30 give 30.
int32_t WindowModel(long value) {
    return value <= 0 ? 0 : value > 30 ? 30 : int32_t(value);
}

// The exposure rule: 0 gives 0, any other value 1.
int32_t SwitchModel(long value) {
    return value != 0 ? 1 : 0;
}

const SettingKey& Key(const char* name) {
    for (const SettingKey& key : kSettingKeys)
        if (std::strcmp(key.name, name) == 0) return key;
    std::abort();
}

void CheckInt(int32_t value) {
    char text[kSettingTextSize];
    IntToText(value, text);
    FUZZ_CHECK(std::to_string(value) == text);
    FUZZ_CHECK(TextToInt(text) == value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C");
    // The settings file goes beside a made-up executable in a scratch folder of this process,
    // in memory: every input writes it.
    static const ScratchFolder folder("fuzz-settings", "/dev/shm");
    StandInSetModuleFileName(folder.File("host.exe").c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // cut at a NUL

    const double d = TextToDouble(text.c_str());
    FUZZ_CHECK(Same(d, std::strtod(text.c_str(), nullptr)));
    errno = 0;
    const int32_t i = TextToInt(text.c_str());
    FUZZ_CHECK(i == Saturated(std::strtol(text.c_str(), nullptr, 10)));

    const SettingKey& clip_key = Key("clip");
    Settings direct = DefaultSettings();
    ReadSetting(clip_key, text.c_str(), direct);
    FUZZ_CHECK(Same(direct.clip, PercentModel(std::strtod(text.c_str(), nullptr))));
    const SettingKey& window_key = Key("window");
    ReadSetting(window_key, text.c_str(), direct);
    FUZZ_CHECK(direct.window == WindowModel(std::strtol(text.c_str(), nullptr, 10)));
    const SettingKey& exposure_key = Key("exposure");
    ReadSetting(exposure_key, text.c_str(), direct);
    FUZZ_CHECK(direct.exposure == SwitchModel(std::strtol(text.c_str(), nullptr, 10)));

    // The raw bytes: a double from the first eight, another from the next eight (else the
    // text's value), an int from the first four.
    double raw = 0.0, raw_clip = d;
    int32_t raw_int = 0;
    if (size >= sizeof raw) std::memcpy(&raw, data, sizeof raw);
    if (size >= 2 * sizeof raw_clip) std::memcpy(&raw_clip, data + sizeof raw, sizeof raw_clip);
    if (size >= sizeof raw_int) std::memcpy(&raw_int, data, sizeof raw_int);
    const double upper = CheckWritten(d);
    const double ex = CheckWritten(raw);
    const double clip = CheckWritten(raw_clip);
    CheckInt(i);
    CheckInt(raw_int);

    // Through the settings file: a load gives back what the texts read back as, clip, window
    // and exposure by their rules, and the dialog's save keeps the lines written before it.
    const Settings saved{d, raw, raw_int, raw_clip, raw_int, raw_int};
    char path[kPathSize];
    FUZZ_CHECK(SettingsFilePath(path));
    for (const SettingKey* key : {&clip_key, &window_key, &exposure_key}) {
        char key_text[kSettingTextSize];
        WriteSetting(*key, saved, key_text);
        FUZZ_CHECK(WritePrivateProfileStringA("settings", key->name, key_text, path));
    }
    SaveSettings(saved);
    Settings loaded{-1.0, -1.0, -1, -1.0, -1, -1};
    LoadSettings(loaded);
    FUZZ_CHECK(Same(loaded.upper, upper) && Same(loaded.ex, ex) && loaded.dupnum == raw_int);
    FUZZ_CHECK(Same(loaded.clip, PercentModel(clip)));
    FUZZ_CHECK(loaded.window == WindowModel(raw_int));
    FUZZ_CHECK(loaded.exposure == SwitchModel(raw_int));
    return 0;
}
