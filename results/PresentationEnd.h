#pragma once
// What the presentation controller tells the results when a presentation ends:
// the channel, how it was presented, where its slider stood, how it ended and
// the bursts it played. The controller knows nothing of sessions or files.
#include <vector>

enum class EEnding {
    Stopped,    // a press, another channel, or the window closing
    AboveRange, // an upward sweep left the top of the range by itself
    BelowRange, // a downward sweep left the bottom of the range by itself
};

// One burst that began before the stop, as the tone engine reported it.
struct PlayedBurst {
    double dPeak;   // the largest sample it reached, linear (full scale 1)
    bool bComplete; // it played its whole tone phase before the stop
    // The amplitude set for it, linear: the slider's level when it began; 0 when not known.
    double dAmplitude = 0.0;
};

struct PresentationEnd {
    int nEar;        // 0 left, 1 right
    int nBand;       // 0 … 9
    int nFrequency;  // Hz
    bool bAutomatic; // false: manual
    int nStep;       // the sweep direction at the end: +1 upwards, −1 downwards
    int nSliderPos;  // the slider's position at the end, 0 … 100
    EEnding ending;
    double dSeconds; // from the presentation's beginning to its stop
    std::vector<PlayedBurst> bursts; // the latest ones, oldest first
    int nTopPos = 100; // the highest position the channel may play: lower under a level cap
};
