/*
 * Turns the settings table into values and file lines. DefaultSettings reads each key's absent
 * text by its rule; LoadSettings starts from those defaults and rereads every key from the file;
 * SaveSettings writes back only the keys that have a dialog edit. The file path is rebuilt from
 * the executable's path on every load and save.
 */
#include "settings/settings.h"

#include <algorithm>
#include <cstdio>

#include "platform/win32.h"

namespace {

constexpr char kSection[] = "settings";

double Percent(double value) {
    return value > 0.0 ? std::min(value, 100.0) : 0.0;  // NaN is not above 0
}

// For example, 45 gives kMaxWindow (30) and -2 gives 0.
int32_t Window(int32_t images) {
    return images > 0 ? std::min(images, kMaxWindow) : 0;
}

}  // namespace

Settings DefaultSettings() {
    Settings s{};
    // ReadSetting sets only that key's field, so each pass replaces one zero of the
    // value-initialised start.
    for (const SettingKey& key : kSettingKeys) ReadSetting(key, key.absent_text, s);
    return s;
}

void ReadSetting(const SettingKey& key, const char* text, Settings& s) {
    switch (key.rule) {
        case SettingRule::kReal:
            s.*key.real = TextToDouble(text);
            break;
        case SettingRule::kCount:
            s.*key.count = TextToInt(text);
            break;
        case SettingRule::kPercent:
            s.*key.real = Percent(TextToDouble(text));
            break;
        case SettingRule::kWindow:
            s.*key.count = Window(TextToInt(text));
            break;
        case SettingRule::kSwitch:
            s.*key.count = TextToInt(text) != 0 ? 1 : 0;
            break;
    }
}

void WriteSetting(const SettingKey& key, const Settings& s, char (&out)[kSettingTextSize]) {
    // The key's rule is not consulted: a non-null count pointer means an integer field, otherwise
    // the real one.
    if (key.count != nullptr)
        IntToText(s.*key.count, out);
    else
        DoubleToText(s.*key.real, out);
}

bool SettingsFilePath(char (&out)[kPathSize]) {
    out[0] = '\0';
    char exe[kPathSize];
    const DWORD length = GetModuleFileNameA(nullptr, exe, sizeof exe);
    if (length == 0 || length >= sizeof exe) return false;  // no name, or a cut one
    // Leaves only the directory, so the name is appended after a backslash.
    PathRemoveFileSpecA(exe);
    const int n = std::snprintf(out, sizeof out, "%s\\voravoz_orera.ini", exe);
    if (n < 0 || n >= static_cast<int>(sizeof out)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

void LoadSettings(Settings& s) {
    s = DefaultSettings();
    char path[kPathSize];
    if (!SettingsFilePath(path)) return;
    char text[kSettingTextSize];
    for (const SettingKey& key : kSettingKeys) {
        // An absent key hands back absent_text, giving that key the same value DefaultSettings
        // gives it.
        GetPrivateProfileStringA(kSection, key.name, key.absent_text, text, sizeof text, path);
        ReadSetting(key, text, s);
    }
}

void SaveSettings(const Settings& s) {
    char path[kPathSize];
    if (!SettingsFilePath(path)) return;
    char text[kSettingTextSize];
    for (const SettingKey& key : kSettingKeys) {
        if (key.control == 0) continue;
        WriteSetting(key, s, text);
        WritePrivateProfileStringA(kSection, key.name, text, path);
    }
}
