#pragma once
// One result as a report shows it: its marks, its level with them, and how it
// was taken.
#include <optional>
#include <string>
#include <vector>

#include "ReportModel.h"
#include "ResultRecord.h"
#include "SessionProfile.h"

extern const char* const PLAYED_BELOW_SET_MARK; // "*"
extern const char* const NEAR_NOISE_MARK;       // "≈"
extern const char* const MASKED_MARK;           // "M"
extern const char* const DOUBT_MARK;
extern const char* const ESTIMATED_MARK;            // "?": a dilemma or a possible shadow

// bNearNoise: the threshold was measured too close to the room's noise.
std::vector<EReportMark> MarksOf(const ResultRecord& record, bool bNearNoise);
// Relative dB with one decimal: ">60.0", "<0.0", "10.7*", "40.0M", and "45.0?"
// for a level that is no threshold.
std::string RelativeLevelText(const ResultRecord& record);
// dB HL the same way; nothing where the profile has no offset.
std::optional<std::string> HearingLevelText(const ResultRecord& record, const SessionProfile& profile);
// "測定: 手動", and for a marked result why the tone stayed below the level set
// or that the room was loud.
std::string HowTaken(const ResultRecord& record, bool bNearNoise);
// "右耳 1000 Hz: 40.0 dB HL", ">100.0 dB HL (最大でも聞こえない)"; relative dB
// without a profile or an offset.
std::string ThresholdLine(const ResultRecord& record, const std::optional<SessionProfile>& profile);
