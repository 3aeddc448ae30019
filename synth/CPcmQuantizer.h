#pragma once
// Turns mixed samples (full scale ±1) into 16-bit ones. Tones at or above the
// slider's floor keep the exact samples they always had: truncated toward zero.
// A quieter tone is finer than 16-bit steps can show (one step is −90 dBFS),
// so it is rounded with triangular (TPDF) dither of ±1 step, which keeps its
// level right on average and turns the error into a steady, white noise.
#include <cstdint>

class CPcmQuantizer {
public:
    explicit CPcmQuantizer(std::uint64_t nSeed);

    // Starts the dither's sequence again: the same seed gives the same samples.
    void Seed(std::uint64_t nSeed);

    // Render thread. Neither allocates, locks nor waits. s lies within ±1.
    static std::int16_t Exact(float s);
    std::int16_t Dithered(float s);

private:
    // A uniform value in [0, 1) each, from one step of the generator.
    void NextUniformPair(double& a, double& b);

    std::uint64_t m_nState;
};
