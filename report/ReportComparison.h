#pragma once
// Two sessions on one scale: dB HL when both have a profile, relative dB when
// neither has one (and then only at the same rate, output and volume);
// otherwise they cannot be compared.
#include <optional>
#include <string>

#include "CResultSession.h"
#include "ResultComparison.h"

struct ScaledComparison {
    bool bHearingLevel; // the scale: dB HL, or relative dB
    bool bSameScale;    // both sessions can be drawn on that scale
    ChannelLevels current;
    ChannelLevels baseline;
    // Empty when comparable, else why not: "出力先が違います".
    std::string reason;

    bool IsComparable() const { return reason.empty(); }
};

ScaledComparison CompareOnOneScale(const CResultSession& current, const CResultSession& baseline);
// level_dbfs + offset by (ear, Hz), for the results whose frequency has an offset.
ChannelLevels HearingLevelsOf(const CResultSession& session);
