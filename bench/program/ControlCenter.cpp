// Prints where a person would click one channel control of the main window,
// in window pixels, as the program lays it out on this display:
//     control_center manual|auto|slider ROW      (row = ear × 10 + band)
// For the benchmark scripts, which drive the program with xdotool.
#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CDialog.h"
#include "Resources.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int nRow = argc == 3 ? std::atoi(argv[2]) : -1;
    if (nRow < 0 || nRow >= CHANNEL_COUNT) {
        std::fprintf(stderr, "usage: control_center manual|auto|slider ROW\n");
        return 2;
    }
    const ChannelControlIds& ids = CHANNEL_CONTROL_IDS[nRow];
    const int nId = std::strcmp(argv[1], "auto") == 0     ? ids.nAutoButton
                    : std::strcmp(argv[1], "slider") == 0 ? ids.nSlider
                                                          : ids.nManualButton;
    CDialog probe(*FindDialogTemplate(IDD_VELMORA_DIALOG));
    const QPoint center = probe.GetDlgItem(nId)->geometry().center();
    std::printf("%d %d\n", center.x(), center.y());
    return 0;
}
