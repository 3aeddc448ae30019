#include "RecordingRule.h"

#include <algorithm>
#include <cmath>

namespace {

EMethod MethodOf(const PresentationEnd& end)
{
    if (!end.bAutomatic)
        return EMethod::Manual;
    return end.nStep > 0 ? EMethod::AutoUp : EMethod::AutoDown;
}

bool PlayedLongEnough(const PresentationEnd& end)
{
    return end.dSeconds >= MIN_PRESENTATION_SECONDS &&
           std::any_of(end.bursts.begin(), end.bursts.end(), [](const PlayedBurst& b) { return b.bComplete; });
}

// The burst the person judged, counted back from the latest. A burst the stop
// cut short while it was still quieter than the one before answers nothing: the
// press came for the burst before it.
std::optional<PlayedBurst> JudgedBurst(const PresentationEnd& end)
{
    std::size_t nLatest = end.bursts.size();
    const bool bDown = MethodOf(end) == EMethod::AutoDown;
    if (!bDown && nLatest >= 2 && !end.bursts[nLatest - 1].bComplete &&
        end.bursts[nLatest - 1].dPeak < end.bursts[nLatest - 2].dPeak)
        --nLatest;
    const std::size_t nBack = bDown ? 2 : 1;
    if (nLatest < nBack)
        return std::nullopt;
    return end.bursts[nLatest - nBack];
}

// Slider positions lie 0.6 dB apart: a twentieth of a decibel tells the bottom.
bool AtSliderBottom(const PlayedBurst& burst)
{
    return burst.dAmplitude > 0.0 && 20.0 * std::log10(burst.dAmplitude) < LEVEL_DBFS_MIN + 0.05;
}

} // namespace

double LevelDbfsOfPeak(double dPeak)
{
    const double dDbfs = dPeak > 0.0 ? 20.0 * std::log10(dPeak) : LEVEL_DBFS_LOWEST;
    return std::clamp(std::round(dDbfs * 10.0) / 10.0, LEVEL_DBFS_LOWEST, LEVEL_DBFS_MAX) + 0.0;
}

std::optional<ResultRecord> RecordOf(const PresentationEnd& end, std::time_t recordedAt)
{
    const std::optional<PlayedBurst> judged = JudgedBurst(end);
    if (!PlayedLongEnough(end) || !judged)
        return std::nullopt;
    ResultRecord record{end.nEar == 0 ? EAR_LEFT : EAR_RIGHT,
                        end.nFrequency,
                        LevelDbfsOfPeak(judged->dPeak),
                        MethodOf(end),
                        AtSliderBottom(*judged) ? EFlag::BelowRange : EFlag::Ok,
                        recordedAt,
                        LevelDbfsOfPosition(end.nSliderPos)};
    if (judged->dAmplitude > 0.0)
        record.setDbfs = LevelDbfsOfPeak(judged->dAmplitude);
    // A sweep that left the range by itself was not stopped at a threshold: it
    // says the threshold lies beyond the end it left.
    if (end.ending == EEnding::AboveRange) {
        record.dLevelDbfs = LevelDbfsOfPosition(end.nTopPos);
        record.flag = EFlag::AboveRange;
    } else if (end.ending == EEnding::BelowRange) {
        // Its last burst, at the bottom, was still heard.
        record.dLevelDbfs = LevelDbfsOfPeak(end.bursts.back().dPeak);
        record.flag = EFlag::BelowRange;
    }
    return record;
}
