#pragma once
// The one rule every tone obeys before it plays: the channels, the guided
// test, its set-up tones and the calibration tones all ask it, at the moment
// the tone is set, about the profile in force then (the current session's).
// With a profile no tone goes above 100 dB HL, the first tone above 80 dB HL
// in a session waits for a yes, and a frequency the profile has no offset for
// plays nothing, since its hearing level is unknown. Without a profile levels
// are relative and nothing changes. The question's box belongs to the window.
#include <ctime>
#include <optional>
#include <string>

#include "CResultSession.h"

// No tone above this hearing level is ever played with a profile.
constexpr double MAX_LEVEL_DB_HL = 100.0;
// The first tone above this hearing level in a session needs a confirmation.
constexpr double CONFIRM_LEVEL_DB_HL = 80.0;
// Set-up tones: clearly heard, never loud.
constexpr double SETUP_LEVEL_DB_HL = 40.0;
constexpr double SETUP_LEVEL_DBFS = -20.0; // without a profile
static_assert(SETUP_LEVEL_DB_HL <= CONFIRM_LEVEL_DB_HL, "a set-up tone never needs the question");

enum class EToneVerdict {
    Play,     // may play as set
    Ask,      // above the loud-tone limit: only after a yes to the question
    TooLoud,  // above the cap: never
    NoOffset, // the profile in use has no offset there: no tone at all
};

class CTonePolicy {
public:
    // session: the current session, read at every call; its profile is the
    // one in force and its start tells one session from the next.
    explicit CTonePolicy(const SessionInfo& session);

    EToneVerdict Check(int nFrequency, double dLevelDbfs) const;
    // The loudest dBFS a tone may have at the frequency: 0 dBFS at most, with a
    // profile 100 dB HL at most, or 80 dB HL after the person said no to the
    // question; nothing where no tone may play.
    std::optional<double> CapDbfs(int nFrequency, bool bLoudRefused = false) const;
    // The volume set-up's and ear check's tones: SETUP_LEVEL_DB_HL (0 dBFS
    // when the output cannot reach it), SETUP_LEVEL_DBFS without a profile;
    // nothing where no tone may play.
    std::optional<double> SetupLevelDbfs(int nFrequency) const;
    // The person said yes: loud tones may play for the rest of this session.
    void Confirm();
    bool IsConfirmed() const;

    // The cap at a profile's offset: the lower of 0 dBFS and dMaxDbHl.
    static double CapAtOffset(double dOffsetDb, double dMaxDbHl = MAX_LEVEL_DB_HL);
    // Why a frequency plays nothing, in one short line.
    static std::string NoOffsetText(int nFrequency);

private:
    const SessionProfile* Profile() const;

    const SessionInfo& m_session;
    // The session whose loud tones were confirmed.
    std::optional<std::time_t> m_confirmedFor;
};
