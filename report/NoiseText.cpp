#include "NoiseText.h"

#include "NoiseJudgement.h"
#include "RecordText.h"
#include "ReportText.h"

std::vector<std::string> NoiseLines(const CResultSession& session)
{
    if (!session.m_guided)
        return {};
    if (!session.m_guided->bNoiseWatched)
        return {NOISE_NOT_CHECKED_TEXT};
    std::vector<std::string> lines{"周囲の騒音: 確認済み (騒音のためやり直した試行 " +
                                   std::to_string(NoiseRepeats(*session.m_guided)) + " 回)"};
    std::string near;
    for (const auto& [nEar, nFrequency] : NearNoiseThresholds(session))
        near += (near.empty() ? "" : "、") + EarText(nEar) + " " + std::to_string(nFrequency) + " Hz";
    lines.push_back(near.empty() ? std::string("騒音に近いしきい値: なし")
                                 : "騒音に近いしきい値 (" + std::string(NEAR_NOISE_MARK) + "): " + near);
    return lines;
}
