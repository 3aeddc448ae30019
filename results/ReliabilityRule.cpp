#include "ReliabilityRule.h"

#include <cmath>

bool TooManyFalseAlarms(int nFalseAlarms, int nCatchTrials)
{
    // One slip is forgiven; beyond that, more than one false alarm per four
    // catch trials means presses that do not follow the tones.
    return nFalseAlarms >= 2 && nFalseAlarms * 4 > nCatchTrials;
}

bool IsRetestFlagged(double dDifferenceDb)
{
    return std::fabs(dDifferenceDb) > RETEST_FLAG_DB;
}

bool IsRetestAsked(double dDifferenceDb)
{
    return std::fabs(dDifferenceDb) >= RETEST_ASK_DB;
}
