#pragma once
// The watch over a guided test, between the microphone's history and the
// procedure. Told, before the procedure is asked for its next presentation,
// where the card is and what the time is, it judges a trial whose response
// window has closed, once the microphone has heard it through, and has a
// spoilt one presented again once the band has fallen back. Window thread;
// no Qt, no waiting: it only reads the history.
#include <cstdint>
#include <optional>

#include "CBandHistory.h"
#include "CGuidedProcedure.h"
#include "CNoiseWatch.h"
#include "SessionProfile.h"

class CRoomWatch {
public:
    enum class EStep {
        Go,       // ask the procedure as usual
        Hold,     // not yet: the microphone is behind, or the band has not fallen back
        Repeated, // a trial was spoilt and will be presented again
        Pause,    // the third spoilt trial in a row (a noise that goes on counts too): pause the test
    };

    // hearingOffsets: dB HL = dBFS + offset, from the output's profile; empty without one.
    CRoomWatch(const BandLevels& baseline, int nMicrophoneRate, std::optional<double> dMicOffsetDb,
               FrequencyTable hearingOffsets);

    EStep Step(const CBandHistory& history, CGuidedProcedure& procedure, std::int64_t nPositionFrame,
               int nOutputRate, std::int64_t nNowNs);

    const CNoiseWatch& Watch() const { return m_watch; }
    CNoiseWatch& Watch() { return m_watch; }

private:
    EStep Judge(const CBandHistory& history, CGuidedProcedure& procedure, std::int64_t nPositionFrame,
                int nOutputRate, std::int64_t nNowNs);
    bool IsQuietAgain(const CBandHistory& history, std::int64_t nNowNs) const;
    EStep PauseIfDue(EStep otherwise);
    std::optional<double> HearingLevel(const GuidedPresentation& presentation) const;

    CNoiseWatch m_watch;
    FrequencyTable m_hearingOffsets;
    // While a spoilt trial waits: its frequency, the level its band must fall
    // below, and since when the noise has counted.
    struct Quiet {
        int nFrequency;
        double dBelowDbfs;
        std::int64_t nSinceNs;
    };
    std::optional<Quiet> m_quiet;
};
