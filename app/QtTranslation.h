#pragma once
// Qt's own texts (standard buttons, context menus, file dialogs) in Japanese,
// like the rest of the window, from the system's Qt translations.
#include "Types.h"

class QTranslator;

// Loads Qt's Japanese translation into translator, which must outlive every
// window, and installs it in the running application. FALSE when the system
// has no such translation: Qt's texts then stay in English.
BOOL InstallQtTranslation(QTranslator& translator);
