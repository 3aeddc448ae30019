#include "WindowPlaces.h"

#include <QCoreApplication>
#include <QSettings>

namespace {

constexpr const char* kOrganization = "vlm";
// The name earlier versions left the store under.
constexpr const char* kOldOrganization = "アプリケーション ウィザードで生成されたローカル アプリケーション";

} // namespace

void UseWindowPlaces()
{
    QCoreApplication::setOrganizationName(QString::fromUtf8(kOrganization));
    QSettings places;
    // Only into an empty store: once carried over, the old values never come back over newer ones.
    if (!places.allKeys().isEmpty())
        return;
    const QSettings old(QString::fromUtf8(kOldOrganization), QCoreApplication::applicationName());
    for (const QString& key : old.allKeys())
        places.setValue(key, old.value(key));
}
