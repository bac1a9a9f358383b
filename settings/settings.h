#pragma once

#include <cstdint>

// The three user settings. Plain data: an InputHandle holds a copy inside zero-filled memory.
struct Settings {
    double upper;    // white point; > 0 maps that radiance to full scale, else the image maximum
    double ex;       // exponent applied after normalisation
    int32_t dupnum;  // frames each image is held; 0 or less counts as 1
};

// Fills s from "voravoz_orera.ini" beside the host's executable, with defaults
// (0.0, 0.4545, 60) for whatever is absent. Never fails, never throws.
void LoadSettings(Settings& s);

// Writes s to the settings file (section "settings", keys "upper", "ex", "dupnum").
// A failed write goes unnoticed.
void SaveSettings(const Settings& s);
