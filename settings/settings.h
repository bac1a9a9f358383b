#pragma once

#include <cstdint>

// The three user settings. Plain data: an InputHandle holds a copy inside zero-filled memory.
struct Settings {
    double upper;    // white point; > 0 maps that radiance to full scale, else the image maximum
    double ex;       // exponent applied after normalisation
    int32_t dupnum;  // frames each image is held; 0 or less counts as 1
};

// What a load yields for keys that are absent.
constexpr Settings kDefaultSettings{0.0, 0.4545, 60};

constexpr int kSettingsPathSize = 4096;  // executable and settings file paths: 4095 chars and a NUL

// Writes into out "<directory of the host's executable>\voravoz_orera.ini". Returns false, with
// out empty, when the executable's path or the composed path does not fit: a cut path is
// never used.
bool SettingsFilePath(char (&out)[kSettingsPathSize]);

// Fills s from "voravoz_orera.ini" beside the host's executable, with defaults
// (0.0, 0.4545, 60) for whatever is absent, and all defaults when the path does not fit.
// Never fails, never throws.
void LoadSettings(Settings& s);

// Writes s to the settings file (section "settings", keys "upper", "ex", "dupnum") with the
// text forms of settings/number_text.h. A failed write, or a path that does not fit, goes
// unnoticed.
void SaveSettings(const Settings& s);
