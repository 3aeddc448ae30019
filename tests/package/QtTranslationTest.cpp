// Qt's own texts in the program's language: the help viewer's context menu, the
// standard buttons of boxes and dialogs, the file dialog.
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextBrowser>
#include <QTranslator>
#include <gtest/gtest.h>

#include <memory>

#include "QtTranslation.h"

namespace {

// Without the shortcut that follows a tab.
QStringList ActionTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << action->text().section('\t', 0, 0);
    return texts;
}

QStringList LabelTexts(const QWidget& widget)
{
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

class QtTranslationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InstallQtTranslation(m_translator)); }
    void TearDown() override { QCoreApplication::removeTranslator(&m_translator); }

    QTranslator m_translator;
};

TEST_F(QtTranslationTest, TheHelpViewersContextMenuIsJapanese)
{
    QTextBrowser browser;
    browser.setHtml("<a href=\"index.htm\">x</a>");
    browser.selectAll();
    const std::unique_ptr<QMenu> menu(browser.createStandardContextMenu());
    const QStringList texts = ActionTexts(*menu);
    for (const char* expected : {"コピー(&C)", "リンクの場所をコピー(&L)", "すべてを選択"})
        EXPECT_TRUE(texts.contains(expected)) << expected << " in " << texts.join('|').toStdString();
}

TEST_F(QtTranslationTest, StandardButtonsAreJapanese)
{
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "キャンセル");
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), "保存");
}

TEST_F(QtTranslationTest, TheFileDialogIsJapanese)
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QStringList labels = LabelTexts(dialog);
    EXPECT_TRUE(labels.contains("ファイル名(&N):")) << labels.join('|').toStdString();
    EXPECT_TRUE(labels.contains("ファイルの種類:")) << labels.join('|').toStdString();
}

} // namespace
