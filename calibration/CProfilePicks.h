#pragma once
// The profile a person picked for each sound output, kept in a small JSON file of
// its own, so that the pick outlives the program. A pick that no longer matches
// simply loses to the newest profile; a missing or damaged file holds no pick.
#include <filesystem>
#include <string>

#include "ProfileChoice.h"

class CProfilePicks {
public:
    // file: empty when there is no folder to keep it in; then nothing is kept.
    explicit CProfilePicks(std::filesystem::path file);

    // An empty key when the output has no pick.
    ProfileKey PickFor(const std::string& soundOutput) const;
    // Rewrites the file whole, keeping the other outputs' picks; false when it cannot.
    bool SetPick(const std::string& soundOutput, const ProfileKey& pick) const;

    std::filesystem::path m_file;
};
