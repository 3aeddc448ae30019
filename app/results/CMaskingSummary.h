#pragma once
// The sentences about masking and one-sided results that the results window
// and the PDF both show: the masking each masked threshold was found with,
// possible shadows and dilemmas, and the self-test advice when the ears
// differ or one has suddenly dropped.
#include <QString>
#include <QStringList>

class CResultSession;

class CMaskingSummary {
public:
    // One line each for the masked thresholds, the possible shadows and the
    // dilemmas that the session holds; none without them.
    static QStringList Lines(const CResultSession& session);
    // A sudden drop against the baseline first, then an asymmetry; baseline
    // may be null.
    static QStringList Advice(const CResultSession& current, const CResultSession* baseline);
};
