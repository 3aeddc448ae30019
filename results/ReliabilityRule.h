#pragma once
// When a guided test's answers are not to be trusted: decided once, for the
// test as it runs and for a session read back from its file.

// A retest differing by more than this is flagged; by RETEST_ASK_DB or more
// the ear should be tested again.
constexpr double RETEST_FLAG_DB = 5.0;
constexpr double RETEST_ASK_DB = 10.0;

bool TooManyFalseAlarms(int nFalseAlarms, int nCatchTrials);
// dDifferenceDb: retest − first.
bool IsRetestFlagged(double dDifferenceDb);
bool IsRetestAsked(double dDifferenceDb);
