#pragma once
// The Japanese words of the room check and of the noise beside each threshold:
// the verdict and what to do, the lowest hearing level the room allows, and
// the lines of the summary, the results window and the PDF.
#include <QString>
#include <QStringList>

#include "CResultSession.h"
#include "RoomJudgement.h"

QString RoomVerdictText(const RoomJudgement& judgement);
// Calibrated only: per test frequency, the lowest level a threshold is valid at.
QString ValidFromText(const RoomJudgement& judgement);
// Nothing for a session without a guided test.
QStringList NoiseLines(const CResultSession& session);
// The mark of a threshold measured too close to the noise.
extern const QString NEAR_NOISE_MARK;
