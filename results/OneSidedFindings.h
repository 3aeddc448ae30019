#pragma once
// What a one-sided result may mean, as self-test advice: ears that differ
// (asymmetry: 20 dB or more at two neighbouring frequencies, or 30 dB or more
// at any one), and a new drop in one ear of 30 dB or more at three
// neighbouring frequencies against a session of the last 30 days (the usual
// audiometric criterion of sudden hearing loss). Levels that are no
// thresholds (a masking dilemma, a possible shadow) are left out.
#include <ctime>
#include <optional>

#include "CResultSession.h"

constexpr double ASYMMETRY_NEIGHBOURS_DB = 20.0;
constexpr double ASYMMETRY_SINGLE_DB = 30.0;
constexpr double SUDDEN_DROP_DB = 30.0;
constexpr int SUDDEN_DROP_FREQUENCIES = 3;
constexpr int SUDDEN_BASELINE_DAYS = 30;

// The worse ear when the ears differ by the rule; nothing otherwise.
std::optional<int> AsymmetricWorseEar(const CResultSession& session);
// The ear with a sudden drop against the baseline, when the baseline began
// within the last 30 days before the session.
std::optional<int> SuddenLossEar(const CResultSession& current, const CResultSession& baseline);
