#include "RecordingRule.h"

namespace {

EMethod MethodOf(const PresentationEnd& end)
{
    if (!end.bAutomatic)
        return EMethod::Manual;
    return end.nStep > 0 ? EMethod::AutoUp : EMethod::AutoDown;
}

} // namespace

std::optional<ResultRecord> RecordOf(const PresentationEnd& end, std::time_t recordedAt)
{
    if (end.nTicks < CYCLE_TICKS)
        return std::nullopt;
    ResultRecord record{end.nEar == 0 ? EAR_LEFT : EAR_RIGHT,
                        end.nFrequency,
                        LevelDbfsOfPosition(end.nSliderPos),
                        MethodOf(end),
                        EFlag::Ok,
                        recordedAt};
    // A sweep that left the range by itself was not stopped at a threshold: it
    // says the threshold lies beyond the end it left.
    if (end.ending == EEnding::AboveRange) {
        record.dLevelDbfs = LevelDbfsOfPosition(end.nTopPos);
        record.flag = EFlag::AboveRange;
    } else if (end.ending == EEnding::BelowRange) {
        record.dLevelDbfs = LEVEL_DBFS_MIN;
        record.flag = EFlag::BelowRange;
    }
    return record;
}
