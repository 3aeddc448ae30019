#pragma once
// Reading a button's caption off a photograph of the window: the same button,
// drawn with each caption it can have on the same display, is compared with it.
#include <QImage>

class QPushButton;

// Mean absolute grey difference over the middle of the images, where the caption is.
double CaptionDifference(const QImage& a, const QImage& b);
// The button drawn with this caption (which it keeps).
QImage RenderButton(QPushButton* button, const char* caption);
