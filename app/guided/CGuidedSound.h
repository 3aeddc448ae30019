#pragma once
// The guided test's sound: the main window's engine and its oscillator, run
// as a free stream whose gate switches at exact frames. Frames count on across
// a stop and a new start, so the procedure's clock never runs back. Window
// thread only.
#include <chrono>
#include <cstdint>
#include <optional>

class CStereoSynthesis;
class COscillator;

class CGuidedSound {
public:
    explicit CGuidedSound(CStereoSynthesis* pSynth);
    ~CGuidedSound();
    CGuidedSound(const CGuidedSound&) = delete;
    CGuidedSound& operator=(const CGuidedSound&) = delete;

    // False when the sound output cannot be opened.
    bool Begin();
    // Stops the stream, fading a tone at once; tones still to come are dropped.
    // The engine is left alone when another part of the program runs it.
    void End();
    // True while this stream, not a channel's tone, runs on the engine.
    bool IsRunning() const;

    std::int64_t Frames(double dSeconds) const;
    // The device's play position in stream frames, carried on by the clock
    // between the device's own updates (which come a period apart), never
    // running back.
    std::int64_t Position() const;
    // The earliest frame a tone can still be gated at exactly.
    std::int64_t EarliestStart() const;
    // Plays a tone at its frames (or at EarliestStart when that is later) and
    // gives the frame it starts at.
    std::int64_t Play(int nEar, int nFrequency, double dLevelDbfs, std::int64_t nStart, std::int64_t nLength);
    // The masking noise in the ear opposite nToneEar, in the band of the
    // frequency, at its own level (dBFS of a sine of the same power), ramping
    // on; nothing ramps it off. False when its band could not be computed
    // for want of memory.
    bool SetMasking(int nToneEar, int nFrequency, std::optional<double> dNoiseDbfs);
    // The peak, in dBFS to one decimal, of the tone that began at nStart, as the
    // oscillator logged it; nothing until that tone has played to its end.
    std::optional<double> PlayedDbfs(std::int64_t nStart) const;

private:
    COscillator* Oscillator() const;
    std::int64_t DevicePosition() const;

    void SilenceNoise();

    CStereoSynthesis* m_pSynth;
    int m_nNoiseBand = 0; // Hz of the band the noise holds; 0 for none yet
    bool m_bBegun = false; // from a Begin that started the engine to the next End
    // Frames before the current stream's first, and where the last one ended.
    std::int64_t m_nBase = 0;
    std::int64_t m_nEnded = 0;
    // The device's last reported position, when it changed, and the last answer.
    mutable std::int64_t m_nReported = -1;
    mutable std::chrono::steady_clock::time_point m_changed;
    mutable std::int64_t m_nLastAnswer = 0;
};
