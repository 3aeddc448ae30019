#pragma once
// Small widgets every page of the guided test uses.
#include <QString>

class QLabel;
class QPushButton;

QLabel* MakeHeading(const QString& text);
// The window reads every key itself: its buttons never take the focus, so
// Space and Enter never press a button that merely has it.
QPushButton* MakeGuidedButton(const QString& text);
