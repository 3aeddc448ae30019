#include "QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

BOOL InstallQtTranslation(QTranslator& translator)
{
    if (!translator.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return FALSE;
    return QCoreApplication::installTranslator(&translator) ? TRUE : FALSE;
}
