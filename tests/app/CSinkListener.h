#pragma once
// A listener with headphones on the test sink: follows the recording of its
// monitor in 20 ms blocks, ear by ear, and hears a tone once it is a pure tone
// at one of the listener's frequencies and its level reaches that ear's
// threshold there. Other sounds are logged but never heard. With an
// interaural attenuation it hears across the head too: a tone in one ear also
// reaches the other that much weaker, where it is heard above that ear's
// threshold, or above the masking of a noise sounding there at the same time.
#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class CMonitorCapture;

class CSinkListener {
public:
    // dBFS at the sink, by (ear, Hz); ears as in the results, 0 left and 1 right.
    using Thresholds = std::map<std::pair<int, int>, double>;

    struct Tone {
        int nEar;
        int nFrequency;   // the listened frequency it was a pure tone at; 0 if none
        double dPeakDbfs; // its loudest block, as a sine's level
        bool bHeard;
        double dBeginSeconds; // in the recording, to the block
        double dEndSeconds;
    };

    // A sound begins above this and has ended 6 dB below it: the guided levels
    // of a test without a profile stay above −60 dBFS, and the sink is digital
    // silence between tones.
    static constexpr double SOUND_BEGINS_DBFS = -66.0;

    // dAttenuationDb < 0: no cross-hearing.
    CSinkListener(const CMonitorCapture& capture, Thresholds thresholds, double dAttenuationDb = -1.0,
                  double dSoundBeginsDbfs = SOUND_BEGINS_DBFS);

    // The next tone heard, as soon as it reaches the threshold; none within the limit.
    std::optional<Tone> WaitForHeardTone(std::chrono::milliseconds limit);
    // Every tone that has ended so far, heard or not.
    const std::vector<Tone>& Tones() const { return m_tones; }

private:
    struct Ear {
        bool bSounding = false;
        int nQuietBlocks = 0; // in a row, while sounding
        Tone tone{};
    };

    void Follow();
    void OnBlock(int nEar, const std::vector<double>& block, const std::vector<double>& other, double dSeconds);
    bool HeardAcross(int nEar, int nFrequency, double dLevel, const std::vector<double>& other) const;

    const CMonitorCapture& m_capture;
    Thresholds m_thresholds;
    double m_dAttenuationDb;
    double m_dSoundBeginsDbfs;
    std::size_t m_nRead = 0; // interleaved samples analysed
    Ear m_ears[2];
    std::vector<Tone> m_tones;
    std::deque<Tone> m_heard; // not yet handed out
};
