#pragma once

// What the first pass learns of the image for its tone mapping, one decoded row at a time.

#include "hdr/format/format.h"

struct ToneSurvey {
    float maximum = 0.0f;  // the largest R, G or B value; +inf where one overflows float
    bool seen[256] = {};   // exponent bytes whose table rows the frame needs
};

// Adds a decoded row to the survey: its largest value, and the exponent byte of every pixel
// with a mantissa above 0, perhaps with a few others between them (which only cost table rows).
void SurveyRow(const RowView& row, ToneSurvey& survey);
