#pragma once
// The calibration a session was measured with, as its file records it:
// dB HL = level_dbfs + offset at the result's frequency.
#include <map>
#include <optional>
#include <string>

#include "EarphoneType.h"

// Hz → dB
using FrequencyTable = std::map<int, double>;

// dB HL at 0 dBFS: below 0 a full-scale tone could not reach a normal threshold,
// and above 160 the 100 dB HL cap would lie below the slider's bottom, so that
// every position could play too loud.
constexpr double OFFSET_DB_MIN = 0.0;
constexpr double OFFSET_DB_MAX = 160.0;

struct SessionProfile {
    std::string name;
    std::string method; // "spl" or "biological"
    std::string createdAt;
    FrequencyTable offsetsDb;
    EEarphoneType earphone = EEarphoneType::Circumaural;

    std::optional<double> OffsetAt(int nFrequency) const
    {
        const auto it = offsetsDb.find(nFrequency);
        return it == offsetsDb.end() ? std::nullopt : std::optional<double>(it->second);
    }
};
