#include "OneSidedFindings.h"

#include <cmath>
#include <map>
#include <vector>

namespace {

// Levels have one decimal; whole tenths compare without rounding surprises.
long Tenths(double dLevel)
{
    return std::lround(dLevel * 10.0);
}

// Frequency → level, in the audiogram's order, of the levels that count.
std::map<int, double> EarLevels(const CResultSession& session, int nEar)
{
    std::map<int, double> levels;
    for (const ResultRecord& record : session.m_results) {
        if (record.nEar == nEar && record.CountsAsThreshold())
            levels[record.nFrequency] = record.dLevelDbfs;
    }
    return levels;
}

// Differences a − b at the frequencies both hold, in frequency order.
std::vector<double> Gaps(const std::map<int, double>& a, const std::map<int, double>& b)
{
    std::vector<double> gaps;
    for (const auto& [nFrequency, dLevel] : a) {
        if (const auto it = b.find(nFrequency); it != b.end())
            gaps.push_back(dLevel - it->second);
    }
    return gaps;
}

// True when nRun neighbouring gaps in a row are at least dLimit.
bool RunAtLeast(const std::vector<double>& gaps, double dLimit, int nRun)
{
    int nInRow = 0;
    for (const double dGap : gaps) {
        nInRow = Tenths(dGap) >= Tenths(dLimit) ? nInRow + 1 : 0;
        if (nInRow >= nRun)
            return true;
    }
    return false;
}

bool Asymmetric(const std::vector<double>& gaps)
{
    return RunAtLeast(gaps, ASYMMETRY_NEIGHBOURS_DB, 2) || RunAtLeast(gaps, ASYMMETRY_SINGLE_DB, 1);
}

} // namespace

std::optional<int> AsymmetricWorseEar(const CResultSession& session)
{
    const std::map<int, double> right = EarLevels(session, EAR_RIGHT);
    const std::map<int, double> left = EarLevels(session, EAR_LEFT);
    if (Asymmetric(Gaps(right, left)))
        return EAR_RIGHT;
    if (Asymmetric(Gaps(left, right)))
        return EAR_LEFT;
    return std::nullopt;
}

std::optional<int> SuddenLossEar(const CResultSession& current, const CResultSession& baseline)
{
    const double dAgeDays = std::difftime(current.m_info.startTime, baseline.m_info.startTime) / 86400.0;
    if (dAgeDays < 0.0 || dAgeDays > SUDDEN_BASELINE_DAYS)
        return std::nullopt;
    for (const int nEar : {EAR_RIGHT, EAR_LEFT}) {
        if (RunAtLeast(Gaps(EarLevels(current, nEar), EarLevels(baseline, nEar)), SUDDEN_DROP_DB,
                       SUDDEN_DROP_FREQUENCIES))
            return nEar;
    }
    return std::nullopt;
}
