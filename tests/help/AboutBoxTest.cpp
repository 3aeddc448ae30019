#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "CAboutDlg.h"
#include "CSystemMenu.h"
#include "Resources.h"

namespace {

QStringList LabelTexts(const QWidget& dlg)
{
    QStringList texts;
    for (const QLabel* label : dlg.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

TEST(AboutBoxTest, ShowsIconNameAndVersionAndCloses)
{
    enum class End { Ok, Escape, CloseBox };
    for (End end : {End::Ok, End::Escape, End::CloseBox}) {
        SCOPED_TRACE(static_cast<int>(end));
        CAboutDlg dlg;
        dlg.Create();
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), QString("バージョン情報 Velmora"));
        EXPECT_TRUE(LabelTexts(dlg).contains("Velmora, Version 1.0"));
        EXPECT_EQ(LabelTexts(dlg).size(), 3) << "icon and two lines";
        const auto labels = dlg.findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                                [](const QLabel* l) { return !l->pixmap().isNull(); }))
            << "the application icon";
        auto* ok = qobject_cast<QPushButton*>(dlg.GetDlgItem(IDOK));
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isDefault());

        if (end == End::Ok)
            QTest::mouseClick(ok, Qt::LeftButton);
        else if (end == End::Escape)
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else
            dlg.close();
        EXPECT_FALSE(dlg.isVisible());
    }
}

class SystemMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window = std::make_unique<QWidget>();
        m_menu = new CSystemMenu(m_window.get(), [this](UINT nID, LPARAM) { m_commands.push_back(nID); });
        m_menu->AppendSeparator();
        m_menu->AppendItem(IDM_ABOUTBOX, QString::fromStdString(LoadResourceString(IDS_ABOUTBOX)));
        m_window->show();
    }

    std::unique_ptr<QWidget> m_window;
    CSystemMenu* m_menu = nullptr;
    std::vector<UINT> m_commands;
};

TEST_F(SystemMenuTest, EndsWithASeparatorAndTheAboutEntry)
{
    const QList<QAction*> actions = m_menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->data().toUInt(), SC_CLOSE);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QString("バージョン情報 Velmora(&A)..."));
    EXPECT_EQ(actions[2]->data().toUInt(), IDM_ABOUTBOX);
}

TEST_F(SystemMenuTest, ContextMenuOffersTheEntriesAndTheirAccessKeys)
{
    const std::pair<Qt::Key, UINT> keys[] = {{Qt::Key_A, IDM_ABOUTBOX}, {Qt::Key_C, SC_CLOSE}};
    for (const auto& [key, command] : keys) {
        m_commands.clear();
        emit m_window->customContextMenuRequested(QPoint(5, 5));
        ASSERT_TRUE(m_menu->isVisible());
        QTest::keyClick(m_menu, key);
        EXPECT_FALSE(m_menu->isVisible());
        EXPECT_EQ(m_commands, std::vector<UINT> {command});
    }
}

TEST_F(SystemMenuTest, DefaultHandlingClosesOnCloseOnly)
{
    for (UINT nID : {0u, IDM_ABOUTBOX, 0xF010u, 0xF020u, 0xF120u}) {
        CSystemMenu::DefWindowSysCommand(m_window.get(), nID);
        EXPECT_TRUE(m_window->isVisible()) << nID;
    }
    CSystemMenu::DefWindowSysCommand(m_window.get(), SC_CLOSE + 2);
    EXPECT_FALSE(m_window->isVisible());
}

} // namespace
