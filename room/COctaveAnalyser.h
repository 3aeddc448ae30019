#pragma once
// Octave band levels of one frame of microphone sound, by FFT (FFTW): the
// bands are sums of bins, so the watch can leave out the tone's own
// neighbourhood, which a bank of band filters could not. A window of about
// a third of a second gives bins fine enough for that at 125 Hz.
#include <vector>

#include "RoomBands.h"

struct fftwf_plan_s;

class COctaveAnalyser {
public:
    explicit COctaveAnalyser(int nRate);
    ~COctaveAnalyser();
    COctaveAnalyser(const COctaveAnalyser&) = delete;
    COctaveAnalyser& operator=(const COctaveAnalyser&) = delete;

    int Rate() const { return m_nRate; }
    // Samples per frame, and how far one frame moves on from the last.
    int FrameLength() const { return m_nLength; }
    int Hop() const { return m_nLength / 4; }

    // pSamples holds FrameLength() samples, full scale ±1. Fills the frame's
    // powers, not its times. Capture thread: no allocation, lock or wait.
    void Analyse(const float* pSamples, BandFrame& frame);

private:
    // Bins [nFirst, nFirst + weights.size()) and their shares of the band.
    struct BinWeights {
        int nFirst = 0;
        std::vector<float> weights;
        float fScale = 1.0f; // the band's width over the width left in it
    };

    BinWeights Weights(double dLow, double dHigh, double dNotchLow, double dNotchHigh) const;
    double Sum(const BinWeights& bins) const;

    int m_nRate;
    int m_nLength;
    double m_dNorm; // bin power to power relative to a full-scale sine
    std::vector<float> m_window;
    float* m_pIn;
    void* m_pOut;
    fftwf_plan_s* m_plan;
    std::vector<float> m_binPower;
    std::vector<BinWeights> m_bands;
    std::vector<BinWeights> m_watch; // empty weights: frequency outside every band
};
