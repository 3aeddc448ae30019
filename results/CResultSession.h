#pragma once
// One sitting of the test: when it began, how the sound was made, and at most
// one result per channel.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "GuidedFigures.h"
#include "ResultRecord.h"
#include "SessionProfile.h"

struct SessionInfo {
    std::time_t startTime;
    int nSampleRate;   // Hz
    int nInterval;     // ms
    std::string soundOutput;
    int nVolumePercent = -1; // the output's volume, −1 when unknown
    bool bMuted = false;
    // Without a profile levels stay relative.
    std::optional<SessionProfile> profile = std::nullopt;
};

class CResultSession {
public:
    explicit CResultSession(SessionInfo info);

    // A later result for the same channel replaces the earlier one.
    void Record(const ResultRecord& record);
    // False when the channel holds no result.
    bool Remove(int nEar, int nFrequency);
    // Null when the channel holds no result.
    const ResultRecord* Find(int nEar, int nFrequency) const;

    SessionInfo m_info;
    // Left ear first, then right; each by frequency.
    std::vector<ResultRecord> m_results;
    // Set once a guided test has recorded into this session.
    std::optional<GuidedFigures> m_guided;
};
