#pragma once
// The calibration a session was measured with, as its file records it:
// dB HL = level_dbfs + offset at the result's frequency.
#include <map>
#include <optional>
#include <string>

#include "EarphoneType.h"

// Hz → dB
using FrequencyTable = std::map<int, double>;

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
