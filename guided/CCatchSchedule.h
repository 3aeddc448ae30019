#pragma once
// Which trials are silent: one at a random place in every ten.
#include <random>

constexpr int CATCH_BLOCK = 10;

class CCatchSchedule {
public:
    // True when the next trial is a catch trial.
    bool Next(std::mt19937& rng);

private:
    int m_nPlace = 0;  // in the current block
    int m_nCatch = -1; // the block's silent place; −1 before the first block
};
