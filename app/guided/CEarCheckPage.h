#pragma once
// The ear check: a tone in one ear, answered with ← / → or the two buttons.
#include <QWidget>

class QLabel;
class QPushButton;

class CEarCheckPage : public QWidget {
public:
    explicit CEarCheckPage(QWidget* parent = nullptr);

    QLabel* m_pStatus;
    QPushButton* m_pLeft;
    QPushButton* m_pRight;
};
