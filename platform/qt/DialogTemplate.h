#pragma once
// A dialog as data: caption, size in dialog units, font and controls in tab order.
#include <vector>

#include "ControlTemplate.h"

struct DialogTemplate {
    int nId;
    const char* caption; // UTF-8
    int cx;
    int cy;
    const char* fontFamily;
    int pointSize;
    std::vector<ControlTemplate> controls;
};
