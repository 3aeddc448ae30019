#pragma once
// What the window says when the output has a calibration profile only at
// another volume; the rest of what hearing levels mean is in the report model.
#include <QString>
#include <optional>

class CResultSession;
struct FoundProfile;

class CHearingSummary {
public:
    // "音量が校正時と異なります: 40% → 55%" when the output has a profile only at
    // another volume; empty otherwise.
    static QString VolumeMismatch(const std::optional<FoundProfile>& found, const CResultSession& session);
};
