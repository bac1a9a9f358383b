#include "settings/settings.h"

#include <cstdio>

#include "platform/win32.h"
#include "settings/number_text.h"

namespace {

constexpr char kSection[] = "settings";

// The file's keys with the text that stands for an absent key; one table for load and save.
struct FloatKey {
    const char* name;
    const char* absent_text;
    double Settings::*field;
};
constexpr FloatKey kFloatKeys[] = {
    {"upper", "0.0", &Settings::upper},
    {"ex", "0.4545", &Settings::ex},
};
constexpr char kDupnumKey[] = "dupnum";
constexpr char kDupnumAbsentText[] = "60";

}  // namespace

bool SettingsFilePath(char (&out)[kSettingsPathSize]) {
    out[0] = '\0';
    char exe[kSettingsPathSize];
    const DWORD length = GetModuleFileNameA(nullptr, exe, sizeof exe);
    if (length == 0 || length >= sizeof exe) return false;  // no name, or a cut one
    PathRemoveFileSpecA(exe);
    const int n = std::snprintf(out, sizeof out, "%s\\voravoz_orera.ini", exe);
    if (n < 0 || n >= static_cast<int>(sizeof out)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

void LoadSettings(Settings& s) {
    s = kDefaultSettings;
    char path[kSettingsPathSize];
    if (!SettingsFilePath(path)) return;
    char text[kSettingTextSize];
    for (const FloatKey& key : kFloatKeys) {
        GetPrivateProfileStringA(kSection, key.name, key.absent_text, text, sizeof text, path);
        s.*key.field = TextToDouble(text);
    }
    GetPrivateProfileStringA(kSection, kDupnumKey, kDupnumAbsentText, text, sizeof text, path);
    s.dupnum = TextToInt(text);
}

void SaveSettings(const Settings& s) {
    char path[kSettingsPathSize];
    if (!SettingsFilePath(path)) return;
    char text[kSettingTextSize];
    for (const FloatKey& key : kFloatKeys) {
        DoubleToText(s.*key.field, text);
        WritePrivateProfileStringA(kSection, key.name, text, path);
    }
    IntToText(s.dupnum, text);
    WritePrivateProfileStringA(kSection, kDupnumKey, text, path);
}
