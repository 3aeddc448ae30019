#pragma once
// Measurements on recorded 16-bit audio: pitch, level, tone bursts and the
// starts of their exponential ramps. Levels are dB relative to a full-scale
// sine (peak 32767).
#include <cstddef>
#include <cstdint>
#include <vector>

std::vector<double> ChannelOf(const std::vector<std::int16_t>& interleaved, int channel);
bool IsSilent(const std::vector<double>& samples);

// Frequency from the interpolated rising zero crossings over the whole span.
double EstimateFrequency(const std::vector<double>& samples, int rate);
// Level of a steady sine: sqrt(2) x RMS against full scale.
double SineLevelDbfs(const std::vector<double>& samples);

// Sine level in dBFS over a sliding window of `window` samples, every `hop` samples;
// value i covers samples [i*hop, i*hop + window).
std::vector<double> LevelTrack(const std::vector<double>& samples, std::size_t window, std::size_t hop);

struct Burst {
    std::size_t begin; // first sample above the threshold
    std::size_t end;   // one past the last
};
// Stretches whose 10 ms level lies above thresholdDbfs; gaps shorter than
// bridgeSeconds are bridged.
std::vector<Burst> FindBursts(const std::vector<double>& samples, int rate, double thresholdDbfs,
    double bridgeSeconds = 0.02);

// Amplitude in dBFS of a sine of known frequency, fitted by least squares over
// `window` samples every `hop` samples; exact for a steady sine of any phase.
std::vector<double> SineAmplitudeTrack(const std::vector<double>& samples, double frequency, int rate,
    std::size_t window, std::size_t hop);

// The first non-zero sample of the sound under way at `from`, or about to
// begin there: the first after the last `silence` zero samples in a row.
std::size_t FirstSound(const std::vector<double>& samples, std::size_t from, std::size_t silence);

struct RampStarts {
    double attack;  // sample where the attack began
    double release; // sample where the release began (its 0 dB point)
    double plateauDbfs;
    bool valid;
};
// Fits straight lines to the dB envelope of a burst's attack and release slopes
// (between 2 and 12 dB below the plateau) so the result does not depend on a level
// threshold. The release began where its line leaves the plateau; the attack began
// rampLength samples before its line reaches the plateau (the quiet start of an
// attack drowns in 16-bit steps, so it is not extrapolated).
RampStarts FindRampStarts(const std::vector<double>& samples, const Burst& burst, int rate, double rampLength);
