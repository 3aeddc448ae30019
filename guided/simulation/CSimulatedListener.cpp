#include "CSimulatedListener.h"

#include <algorithm>
#include <cmath>

#include "CGuidedProcedure.h"

CSimulatedListener::CSimulatedListener(ListenerProfile profile, int nSampleRate, std::uint32_t nSeed)
    : m_profile(std::move(profile)), m_nSampleRate(nSampleRate), m_rng(nSeed)
{
}

void CSimulatedListener::Run(CGuidedProcedure& procedure)
{
    const std::int64_t nStep = Frames(100.0);
    while (!procedure.IsFinished()) {
        if (auto presentation = procedure.Next(m_nNow))
            Present(procedure, *presentation);
        else
            m_nNow += nStep;
    }
}

void CSimulatedListener::Present(CGuidedProcedure& procedure, const GuidedPresentation& presentation)
{
    // A press in the silence before the tone, somewhere in the gap.
    if (Chance(m_profile.dFalseAlarmChance) && presentation.nStartFrame > m_nNow)
        procedure.Press(std::uniform_int_distribution<std::int64_t>(m_nNow, presentation.nStartFrame - 1)(m_rng));
    procedure.Started(presentation.nStartFrame);
    const bool bPress = presentation.bCatch ? Chance(m_profile.dFalseAlarmChance)
                                            : Hears(presentation, presentation.nStartFrame);
    if (bPress) {
        const double dMs = std::normal_distribution<double>(m_profile.dReactionMs, m_profile.dReactionSpreadMs)(m_rng);
        procedure.Press(presentation.nStartFrame + Frames(std::max(dMs, 100.0)));
    }
    m_nNow = presentation.nStartFrame + presentation.nLengthFrames;
}

bool CSimulatedListener::Hears(const GuidedPresentation& presentation, std::int64_t nFrame)
{
    if (m_profile.dGuessChance >= 0.0)
        return Chance(m_profile.dGuessChance);
    const double dAttenuation = m_profile.dInterauralAttenuationDb;
    double dTestEar = Threshold(presentation.nEar, presentation.nFrequency, nFrame);
    if (dAttenuation < 0.0)
        return Chance(ChanceHeard(presentation.dLevelDbfs - dTestEar));
    // The noise crosses the head too, and may mask the ear under test.
    double dOtherEar = Threshold(1 - presentation.nEar, presentation.nFrequency, nFrame);
    if (presentation.dMaskingDbfs) {
        dTestEar = std::max(dTestEar, *presentation.dMaskingDbfs - dAttenuation);
        dOtherEar = std::max(dOtherEar, *presentation.dMaskingDbfs);
    }
    const double dMissedByBoth = (1.0 - ChanceHeard(presentation.dLevelDbfs - dTestEar)) *
                                 (1.0 - ChanceHeard(presentation.dLevelDbfs - dAttenuation - dOtherEar));
    return Chance(1.0 - dMissedByBoth);
}

double CSimulatedListener::ChanceHeard(double dAboveDb) const
{
    return 1.0 / (1.0 + std::exp(-dAboveDb / m_profile.dSlopeDb));
}

double CSimulatedListener::Threshold(int nEar, int nFrequency, std::int64_t nFrame) const
{
    const double dThreshold = m_profile.thresholds.at({nEar, nFrequency});
    const bool bShifted = m_profile.dShiftAfterSeconds >= 0.0 && nFrame >= Frames(m_profile.dShiftAfterSeconds * 1000.0);
    return bShifted ? dThreshold + m_profile.dShiftDb : dThreshold;
}

bool CSimulatedListener::Chance(double dProbability)
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_rng) < dProbability;
}

std::int64_t CSimulatedListener::Frames(double dMs) const
{
    return std::llround(dMs * m_nSampleRate / 1000.0);
}
