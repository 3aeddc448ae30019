#include "GuidedPlan.h"

#include "MaskingLevel.h"

std::vector<int> FrequenciesOf(EFrequencySet set)
{
    switch (set) {
    case EFrequencySet::Full:
        return {1000, 2000, 3000, 4000, 8000, 12000, 16000, 500, 250, 125};
    case EFrequencySet::Screening:
        return {1000, 4000};
    case EFrequencySet::Standard:
        break;
    }
    return {1000, 2000, 3000, 4000, 8000, 500, 250};
}

double MaxLevelAt(const GuidedPlan& plan, int nFrequency)
{
    const auto it = plan.maxDbfs.find(nFrequency);
    return it != plan.maxDbfs.end() ? it->second : GUIDED_LEVEL_MAX;
}

double MaxMaskingAt(const GuidedPlan& plan, int nFrequency)
{
    const auto it = plan.maxMaskingDbfs.find(nFrequency);
    return it != plan.maxMaskingDbfs.end() ? it->second : MaxMaskingDbfs(nullptr, nFrequency);
}
