#pragma once
// What the presentation controller tells the results when a presentation ends:
// the channel, how it was presented, where its slider stood and how it ended.
// The controller knows nothing of sessions or files.

enum class EEnding {
    Stopped,    // a press, another channel, or the window closing
    AboveRange, // an upward sweep left the top of the range by itself
    BelowRange, // a downward sweep left the bottom of the range by itself
};

struct PresentationEnd {
    int nEar;        // 0 left, 1 right
    int nBand;       // 0 … 9
    int nFrequency;  // Hz
    bool bAutomatic; // false: manual
    int nStep;       // the sweep direction at the end: +1 upwards, −1 downwards
    int nSliderPos;  // the slider's position at the end, 0 … 100
    EEnding ending;
    int nTicks;      // timer ticks the presentation lasted; one cycle is three
    int nTopPos = 100; // the highest position the channel may play: lower under a level cap
};
