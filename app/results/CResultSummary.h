#pragma once
// How the window and the PDF show the report's sentences.
#include <QColor>
#include <QString>
#include <string>
#include <vector>

class CResultSummary {
public:
    // A significant shift and a reliability to watch stand out in this colour.
    static const QColor SHIFT_COLOR;

    static QString Text(const std::string& text);
    // One line each.
    static QString Lines(const std::vector<std::string>& lines);
};
