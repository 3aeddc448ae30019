#include "RoomJudgement.h"

#include <algorithm>
#include <cmath>

#include "AmbientLimits.h"

namespace {

constexpr double NOISY_EXCESS_DB = 10.0;

RoomJudgement Relative(double dSpreadDb)
{
    RoomJudgement judgement;
    judgement.verdict = dSpreadDb >= ROOM_CHANGE_DB ? ERoomVerdict::SomewhatNoisy : ERoomVerdict::Unjudged;
    return judgement;
}

} // namespace

RoomJudgement JudgeRoom(const BandLevels& levels, double dSpreadDb, int nRate, std::optional<double> dMicOffsetDb)
{
    if (!dMicOffsetDb)
        return Relative(dSpreadDb);
    RoomJudgement judgement;
    std::array<double, ROOM_BANDS> excess{};
    double dWorst = -1000.0;
    for (int b = 0; b < BandsAtRate(nRate); ++b) {
        const auto i = static_cast<std::size_t>(b);
        const std::optional<double> dLimit = AmbientLimitDbSpl(ROOM_BAND_CENTRES[i]);
        if (!dLimit)
            continue;
        judgement.limitDbfs[i] = *dLimit - *dMicOffsetDb;
        excess[i] = levels.bandDbfs[i] + *dMicOffsetDb - *dLimit;
        dWorst = std::max(dWorst, excess[i]);
    }
    for (int nFrequency : ROOM_WATCH_FREQUENCIES) {
        const int b = BandOf(nFrequency, nRate);
        if (b >= 0 && judgement.limitDbfs[static_cast<std::size_t>(b)])
            judgement.validFromDbHl[nFrequency] = std::max(0.0, std::ceil(excess[static_cast<std::size_t>(b)]));
    }
    judgement.verdict = dWorst <= 0.0               ? ERoomVerdict::Quiet
                        : dWorst <= NOISY_EXCESS_DB ? ERoomVerdict::SomewhatNoisy
                                                    : ERoomVerdict::Noisy;
    return judgement;
}
