#include "CaptionImages.h"

#include <QPushButton>
#include <cstdlib>

double CaptionDifference(const QImage& a, const QImage& b)
{
    const QRect middle(a.width() / 5, a.height() / 4, a.width() * 3 / 5, a.height() / 2);
    double dSum = 0.0;
    for (int y = middle.top(); y <= middle.bottom(); ++y) {
        for (int x = middle.left(); x <= middle.right(); ++x)
            dSum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    }
    return dSum / (middle.width() * middle.height());
}

QImage RenderButton(QPushButton* button, const char* caption)
{
    button->setText(QString::fromUtf8(caption));
    return button->grab().toImage();
}
