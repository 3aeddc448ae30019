#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "CQtMessageBox.h"
#include "MessageBox.h"

namespace {

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::WindowModality modality = Qt::NonModal;
};

// Looks at the box on screen and confirms it; false when none is showing.
bool ConfirmShownBox(SeenBox& seen)
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr)
        return false;
    seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->windowModality()};
    box->button(QMessageBox::Ok)->click();
    return true;
}

void ExpectTheApplicationBox(const SeenBox& seen, const char* text)
{
    EXPECT_EQ(seen.title, QStringLiteral("Velmora"));
    EXPECT_EQ(seen.text, QString::fromUtf8(text));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
}

class CQtMessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { CQtMessageBox::Install(); }
    void TearDown() override { SetMessageBoxPresenter(nullptr); }
};

} // namespace

TEST_F(CQtMessageBoxTest, ShowsAWarningWithOkOnlyAndWaitsForIt)
{
    SeenBox seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (ConfirmShownBox(seen))
            poll.stop();
    });
    poll.start(5);
    EXPECT_EQ(AfxMessageBox("メモリが足りません。", MB_OK | MB_ICONEXCLAMATION), IDOK);
    ExpectTheApplicationBox(seen, "メモリが足りません。");
}

TEST_F(CQtMessageBoxTest, BoxFromAnotherThreadShowsOnTheWindowThreadWhileTheCallerWaits)
{
    std::atomic<bool> bReturned{false};
    SeenBox seen;
    bool bShown = false;
    bool bCallerWaited = false;
    QTimer poll;
    // The box runs its own loop on this thread, so only a timer can reach it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const bool bReturnedBefore = bReturned;
        if (ConfirmShownBox(seen)) {
            bShown = true;
            bCallerWaited = !bReturnedBefore;
            poll.stop();
        }
    });
    poll.start(5);
    std::thread caller([&] {
        AfxMessageBox("再生デバイスはオープン済みです。", MB_SYSTEMMODAL);
        bReturned = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!bReturned && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    caller.join();
    ASSERT_TRUE(bShown);
    EXPECT_TRUE(bCallerWaited) << "the caller must wait for the user";
    ExpectTheApplicationBox(seen, "再生デバイスはオープン済みです。");
}
