// The windows' places live under the program's own name; what an earlier
// version kept under the framework's default organisation is carried over
// once, and never over newer values.
#include <QCoreApplication>
#include <QSettings>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "WindowPlaces.h"

namespace {

constexpr const char* kOld = "アプリケーション ウィザードで生成されたローカル アプリケーション";

TEST(WindowPlacesTest, TheOldStoreIsCarriedOverOnceIntoVlm)
{
    char pattern[] = "/tmp/velmora-places-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(root.string()));
    const QString savedOrganization = QCoreApplication::organizationName();
    const QString savedApplication = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    QSettings(QString::fromUtf8(kOld), QStringLiteral("Velmora")).setValue(QStringLiteral("results/geometry"), 42);

    UseWindowPlaces();
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("vlm"));
    EXPECT_TRUE(std::filesystem::exists(root / "vlm" / "Velmora.conf"));
    EXPECT_EQ(QSettings().value(QStringLiteral("results/geometry")).toInt(), 42);

    QSettings().setValue(QStringLiteral("results/geometry"), 7);
    UseWindowPlaces();
    EXPECT_EQ(QSettings().value(QStringLiteral("results/geometry")).toInt(), 7) << "carried over a second time";

    QCoreApplication::setOrganizationName(savedOrganization);
    QCoreApplication::setApplicationName(savedApplication);
    std::filesystem::remove_all(root);
}

} // namespace
