#pragma once
// When each threshold of a search was found. The window hands the whole list
// over again with every new threshold; a threshold keeps the time it first
// appeared, and takes a new one only when the retest lowered it.
#include <ctime>
#include <vector>

#include "GuidedTypes.h"

class CFoundTimes {
public:
    // Stamps the thresholds that are new or changed since the last call with
    // now; gives every threshold's time, in the list's order.
    const std::vector<std::time_t>& Stamp(const std::vector<GuidedThreshold>& thresholds, std::time_t now);
    // A new search: nothing found yet.
    void Clear();

private:
    std::vector<std::time_t> m_times;
    std::vector<double> m_levels; // each threshold's level when stamped
};
