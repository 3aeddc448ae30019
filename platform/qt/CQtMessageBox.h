#pragma once
// The application message box on Qt: OK only, warning icon, the application's
// name as title, modal for the whole application.
#include <QString>
#include <string>

#include "Types.h"

class CQtMessageBox {
public:
    // Makes AfxMessageBox show this box from now on.
    static void Install();

    // Any thread: the box is shown on the application's thread and the caller
    // waits until the user has confirmed it. The window thread must not be
    // waiting for the calling thread at that moment.
    static void Show(const std::string& text, UINT type);

private:
    static void ShowHere(const QString& text);
};
