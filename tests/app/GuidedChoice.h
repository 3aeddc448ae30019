#pragma once
// Where a person clicks the choice 健診 in the guided window: the same window
// laid out off screen, in the window's own coordinates.
#include <QPoint>

QPoint ScreeningChoice();
