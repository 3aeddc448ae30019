#include "SignalAnalysis.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {
constexpr double kFullScale = 32767.0;

double ToDbfs(double meanSquare)
{
    const double amplitude = std::sqrt(2.0 * meanSquare);
    return amplitude > 0.0 ? 20.0 * std::log10(amplitude / kFullScale) : -200.0;
}

struct Line {
    double intercept;
    double slope; // dB per sample
};

std::optional<Line> FitLine(const std::vector<double>& xs, const std::vector<double>& ys)
{
    const double n = static_cast<double>(xs.size());
    if (xs.size() < 3)
        return std::nullopt;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        sx += xs[i];
        sy += ys[i];
        sxx += xs[i] * xs[i];
        sxy += xs[i] * ys[i];
    }
    const double denom = n * sxx - sx * sx;
    if (denom == 0.0)
        return std::nullopt;
    const double slope = (n * sxy - sx * sy) / denom;
    return Line{(sy - slope * sx) / n, slope};
}

// A window's mean power over an exponential slope exceeds the power at its centre
// by sinh(cW)/(cW); taking it off the fitted line puts the line back on the envelope.
double WindowBiasDb(double slopeDbPerSample, double window)
{
    const double c = std::abs(slopeDbPerSample) * std::log(10.0) / 20.0;
    const double cw = c * window;
    return cw > 1e-9 ? 10.0 * std::log10(std::sinh(cw) / cw) : 0.0;
}
}

std::vector<double> ChannelOf(const std::vector<std::int16_t>& interleaved, int channel)
{
    std::vector<double> out;
    out.reserve(interleaved.size() / 2);
    for (std::size_t i = static_cast<std::size_t>(channel); i < interleaved.size(); i += 2)
        out.push_back(interleaved[i]);
    return out;
}

bool IsSilent(const std::vector<double>& samples)
{
    return std::all_of(samples.begin(), samples.end(), [](double s) { return s == 0.0; });
}

double EstimateFrequency(const std::vector<double>& samples, int rate)
{
    double first = -1.0, last = -1.0;
    long crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0.0 && samples[i] >= 0.0) {
            const double t = static_cast<double>(i - 1) + (-samples[i - 1]) / (samples[i] - samples[i - 1]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return static_cast<double>(crossings - 1) * rate / (last - first);
}

double SineLevelDbfs(const std::vector<double>& samples)
{
    if (samples.empty())
        return -200.0;
    double sum = 0.0;
    for (double s : samples)
        sum += s * s;
    return ToDbfs(sum / static_cast<double>(samples.size()));
}

std::vector<double> LevelTrack(const std::vector<double>& samples, std::size_t window, std::size_t hop)
{
    std::vector<double> prefix(samples.size() + 1, 0.0);
    for (std::size_t i = 0; i < samples.size(); ++i)
        prefix[i + 1] = prefix[i] + samples[i] * samples[i];
    std::vector<double> track;
    for (std::size_t start = 0; start + window <= samples.size(); start += hop)
        track.push_back(ToDbfs((prefix[start + window] - prefix[start]) / static_cast<double>(window)));
    return track;
}

std::vector<Burst> FindBursts(const std::vector<double>& samples, int rate, double thresholdDbfs,
    double bridgeSeconds)
{
    const std::size_t window = static_cast<std::size_t>(rate / 100);
    const std::size_t hop = std::max<std::size_t>(1, window / 10);
    const auto bridge = static_cast<std::size_t>(rate * bridgeSeconds);
    const std::vector<double> track = LevelTrack(samples, window, hop);

    std::vector<Burst> bursts;
    for (std::size_t i = 0; i < track.size(); ++i) {
        if (track[i] <= thresholdDbfs)
            continue;
        const std::size_t begin = i * hop;
        const std::size_t end = i * hop + window;
        if (!bursts.empty() && begin <= bursts.back().end + bridge)
            bursts.back().end = end;
        else
            bursts.push_back({begin, end});
    }
    return bursts;
}

std::vector<double> SineAmplitudeTrack(const std::vector<double>& samples, double frequency, int rate,
    std::size_t window, std::size_t hop)
{
    const double w = 2.0 * std::acos(-1.0) * frequency / rate;
    std::vector<double> track;
    for (std::size_t start = 0; start + window <= samples.size(); start += hop) {
        double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
        for (std::size_t n = start; n < start + window; ++n) {
            const double s = std::sin(w * static_cast<double>(n));
            const double c = std::cos(w * static_cast<double>(n));
            ss += s * s;
            cc += c * c;
            sc += s * c;
            xs += samples[n] * s;
            xc += samples[n] * c;
        }
        const double det = ss * cc - sc * sc;
        const double a = (xs * cc - xc * sc) / det;
        const double b = (xc * ss - xs * sc) / det;
        const double amplitude = std::sqrt(a * a + b * b);
        track.push_back(amplitude > 0.0 ? 20.0 * std::log10(amplitude / kFullScale) : -200.0);
    }
    return track;
}

RampStarts FindRampStarts(const std::vector<double>& samples, const Burst& burst, int rate, double rampLength)
{
    RampStarts result{0.0, 0.0, -200.0, false};
    const std::size_t margin = static_cast<std::size_t>(rate) / 5;
    const std::size_t from = burst.begin > margin ? burst.begin - margin : 0;
    const std::size_t to = std::min(samples.size(), burst.end + margin);
    const std::vector<double> part(samples.begin() + static_cast<long>(from), samples.begin() + static_cast<long>(to));
    const double frequency = EstimateFrequency(part, rate);
    if (frequency <= 0.0)
        return result;
    // About one cycle: short enough to follow the fastest ramp.
    const auto window = static_cast<std::size_t>(std::lround(rate / frequency));
    const std::size_t hop = 4;
    const std::vector<double> track = SineAmplitudeTrack(part, frequency, rate, window, hop);
    if (track.empty())
        return result;

    // The plateau is the median of the loud part, robust against single-window spikes.
    std::vector<double> loud;
    const double top = *std::max_element(track.begin(), track.end());
    for (double db : track)
        if (db > top - 1.0)
            loud.push_back(db);
    std::nth_element(loud.begin(), loud.begin() + static_cast<long>(loud.size() / 2), loud.end());
    const double plateau = loud[loud.size() / 2];

    std::size_t firstHigh = track.size(), lastHigh = 0;
    for (std::size_t i = 0; i < track.size(); ++i)
        if (track[i] >= plateau - 1.0) {
            firstHigh = std::min(firstHigh, i);
            lastHigh = i;
        }
    if (firstHigh >= track.size())
        return result;
    auto centre = [&](std::size_t i) { return static_cast<double>(from + i * hop) + static_cast<double>(window) / 2.0; };
    auto onSlope = [&](double db) { return db <= plateau - 2.0 && db >= plateau - 12.0; };

    std::vector<double> ax, ay, rx, ry;
    for (std::size_t i = firstHigh; i-- > 0 && track[i] >= plateau - 12.0;)
        if (onSlope(track[i])) {
            ax.push_back(centre(i));
            ay.push_back(track[i]);
        }
    for (std::size_t i = lastHigh; i < track.size() && track[i] >= plateau - 12.0; ++i)
        if (onSlope(track[i])) {
            rx.push_back(centre(i));
            ry.push_back(track[i]);
        }

    const auto attack = FitLine(ax, ay);
    const auto release = FitLine(rx, ry);
    if (!attack || !release || attack->slope <= 0.0 || release->slope >= 0.0)
        return result;
    const double aBias = WindowBiasDb(attack->slope, static_cast<double>(window));
    const double rBias = WindowBiasDb(release->slope, static_cast<double>(window));
    result.attack = (plateau - (attack->intercept - aBias)) / attack->slope - rampLength;
    result.release = (plateau - (release->intercept - rBias)) / release->slope;
    result.plateauDbfs = plateau;
    result.valid = true;
    return result;
}

std::size_t FirstSound(const std::vector<double>& samples, std::size_t from, std::size_t silence)
{
    // Back to a silence long enough, then forward to the first sound after it:
    // `from` may lie in the sound or in the silence just before it.
    std::size_t i = std::min(from, samples.size());
    for (std::size_t zeros = 0; i > 0 && zeros < silence;) {
        --i;
        zeros = samples[i] == 0.0 ? zeros + 1 : 0;
    }
    while (i < samples.size() && samples[i] == 0.0)
        ++i;
    return i;
}
