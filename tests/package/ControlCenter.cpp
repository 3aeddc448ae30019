// Prints where the centre of one control of the main window lies, in the
// window's own coordinates on this display: the program builds its window from
// the same template, so a script can click it with xdotool.
// Usage: velmora_control_center <control id>
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "CDialog.h"
#include "Resources.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <control id>\n", argv[0]);
        return 2;
    }
    CDialog probe(*FindDialogTemplate(IDD_VELMORA_DIALOG));
    const QWidget* control = probe.GetDlgItem(std::atoi(argv[1]));
    if (control == nullptr) {
        std::fprintf(stderr, "no control %s in the main window\n", argv[1]);
        return 1;
    }
    const QPoint centre = control->mapTo(&probe, control->rect().center());
    std::printf("%d %d\n", centre.x(), centre.y());
    return 0;
}
