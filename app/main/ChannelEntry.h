#pragma once
// One row of the main window's channel table: row = ear × 10 + band.
#include <cstdint>

class QPushButton;
class QSlider;

struct ChannelEntry {
    std::int32_t nFrequency; // Hz
    QSlider* pSlider;
    QPushButton* pAutoButton;
    QPushButton* pManualButton;
};
