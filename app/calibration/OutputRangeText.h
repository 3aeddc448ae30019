#pragma once
// What the volume set-up page and the calibration window say of the range an
// output covers at its volume: dB HL per frequency, and what to do when 1000 Hz
// cannot reach 0 or 90 dB HL.
#include <QString>

struct SessionProfile;

// "この音量で出せる範囲 (dB HL): 125 Hz 5〜100 …", then the advice, if any.
QString OutputRangeText(const SessionProfile& profile);
