#pragma once

#include <cstdint>

#include "platform/path_size.h"
#include "settings/dialog_ids.h"
#include "settings/number_text.h"

// The user settings. Plain data: an InputHandle holds a copy inside zero-filled memory.
struct Settings {
    double upper;      // white point; > 0 maps that radiance to full scale, else the image maximum
    double ex;         // exponent applied after normalisation
    int32_t dupnum;    // frames each image is held; 0 or less counts as 1
    double clip;       // 0 to 100: percent of pixels let clip when the white point is automatic
    int32_t window;    // 0 to kMaxWindow: images each side whose white points a sequence averages
    int32_t exposure;  // 1: a file's EXPOSURE= header lines count; 0: they are ignored
};

// The widest window: 30 images each side, a second of images at 30 per second.
constexpr int32_t kMaxWindow = 30;

// How a key's text becomes its field.
enum class SettingRule {
    kReal,     // the floating-point rule (TextToDouble)
    kCount,    // the integer rule (TextToInt)
    kPercent,  // the floating-point rule, then 0 unless above 0, and at most 100
    kWindow,   // the integer rule, then 0 unless above 0, and at most kMaxWindow
    kSwitch,   // the integer rule, then 0 for 0 and 1 for any other value
};

// One key of section "settings" in the settings file.
struct SettingKey {
    const char* name;
    const char* absent_text;  // read when the key, the section or the file is absent
    SettingRule rule;
    double Settings::*real;    // the field of a kReal or kPercent key
    int32_t Settings::*count;  // the field of a kCount, kWindow or kSwitch key
    int control;               // the dialog's edit; 0: neither shown nor saved by the dialog
};

// Every key, in the order they are loaded and saved: the one place that names the defaults.
constexpr SettingKey kSettingKeys[] = {
    {"upper", "0.0", SettingRule::kReal, &Settings::upper, nullptr, IDC_UPPER},
    {"ex", "0.4545", SettingRule::kReal, &Settings::ex, nullptr, IDC_EX},
    {"dupnum", "60", SettingRule::kCount, nullptr, &Settings::dupnum, IDC_DUPNUM},
    {"clip", "0", SettingRule::kPercent, &Settings::clip, nullptr, 0},
    {"window", "0", SettingRule::kWindow, nullptr, &Settings::window, 0},
    {"exposure", "0", SettingRule::kSwitch, nullptr, &Settings::exposure, 0},
};

// What a load yields without a file: every key's absent text read by its rule.
Settings DefaultSettings();

// Converts text by key's rule into key's field of s; the other fields stay as they are.
void ReadSetting(const SettingKey& key, const char* text, Settings& s);

// Writes key's field of s in the form the file and the dialog show (settings/number_text.h).
void WriteSetting(const SettingKey& key, const Settings& s, char (&out)[kSettingTextSize]);

// Writes into out "<directory of the host's executable>\voravoz_orera.ini". Returns false, with
// out empty, when the executable's path or the composed path does not fit: a cut path is
// never used.
bool SettingsFilePath(char (&out)[kPathSize]);

// Fills s from "voravoz_orera.ini" beside the host's executable, key by key, with the defaults
// for whatever is absent, and all defaults when the path does not fit. Never fails, never
// throws.
void LoadSettings(Settings& s);

// Writes the keys the dialog edits (upper, ex, dupnum) to the settings file; every other line,
// clip's, window's and exposure's included, stays as it is. A failed write, or a path that
// does not fit, goes unnoticed.
void SaveSettings(const Settings& s);
