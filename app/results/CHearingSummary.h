#pragma once
// The sentences about hearing levels that the window and the PDF both show when
// a session has a calibration profile: the profile, each ear's averages, grade and
// screening, and what such a self-test can and cannot say.
#include <QString>
#include <QStringList>
#include <optional>

class CResultSession;
struct FoundProfile;
struct SessionProfile;

class CHearingSummary {
public:
    // "ヘッドホン A (騒音計、2026/12/20)"
    static QString ProfileText(const SessionProfile& profile);
    // Empty without a profile: levels are relative then.
    static QStringList Lines(const CResultSession& session);
    // "音量が校正時と異なります: 40% → 55%" when the output has a profile only at
    // another volume; empty otherwise.
    static QString VolumeMismatch(const std::optional<FoundProfile>& found, const CResultSession& session);

    static const QString DISCLAIMER;
};
