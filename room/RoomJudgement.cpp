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

double BandSpreadDb(const CBandHistory& history, std::int64_t nFromNs, std::int64_t nToNs, int nRate)
{
    constexpr std::int64_t SECOND_NS = 1'000'000'000;
    std::array<double, ROOM_BANDS> lowest;
    std::array<double, ROOM_BANDS> highest;
    lowest.fill(-ROOM_FLOOR_DBFS);
    highest.fill(ROOM_FLOOR_DBFS);
    double dSpread = 0.0;
    for (std::int64_t nAt = nFromNs; nAt + SECOND_NS <= nToNs; nAt += SECOND_NS) {
        const std::optional<BandLevels> second = history.Mean(nAt, nAt + SECOND_NS);
        if (!second)
            continue;
        for (int b = 0; b < BandsAtRate(nRate); ++b) {
            const auto i = static_cast<std::size_t>(b);
            lowest[i] = std::min(lowest[i], second->bandDbfs[i]);
            highest[i] = std::max(highest[i], second->bandDbfs[i]);
            dSpread = std::max(dSpread, highest[i] - lowest[i]);
        }
    }
    return dSpread;
}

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
