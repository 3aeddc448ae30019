#pragma once
// The Japanese words of the room check: the verdict and what to do, and the
// lowest hearing level the room allows. What a report says of the noise beside
// each threshold is in the report model.
#include <QString>
#include <QStringList>

#include "RoomJudgement.h"

QString RoomVerdictText(const RoomJudgement& judgement);
// Calibrated only: per test frequency, the lowest level a threshold is valid at.
QString ValidFromText(const RoomJudgement& judgement);
