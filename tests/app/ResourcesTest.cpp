#include <QIcon>
#include <gtest/gtest.h>
#include <map>

#include "Resources.h"

namespace {

const ControlTemplate* FindControl(const DialogTemplate& dlg, int nId)
{
    for (const ControlTemplate& control : dlg.controls) {
        if (control.nId == nId)
            return &control;
    }
    return nullptr;
}

struct Placement {
    int nId;
    ControlKind kind;
    const char* text;
    int x, y, cx, cy;
};

void ExpectPlacement(const DialogTemplate& dlg, const Placement& expected)
{
    SCOPED_TRACE(expected.nId);
    const ControlTemplate* control = FindControl(dlg, expected.nId);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->kind, expected.kind);
    EXPECT_STREQ(control->text, expected.text);
    EXPECT_EQ(control->x, expected.x);
    EXPECT_EQ(control->y, expected.y);
    EXPECT_EQ(control->cx, expected.cx);
    EXPECT_EQ(control->cy, expected.cy);
}

} // namespace

TEST(ResourcesTest, MainWindowTemplateHoldsEveryControlWhereItBelongs)
{
    const DialogTemplate* dlg = FindDialogTemplate(IDD_VELMORA_DIALOG);
    ASSERT_NE(dlg, nullptr);
    EXPECT_STREQ(dlg->caption, "ヴェルモラ～周波数帯別測定ツール");
    EXPECT_EQ(dlg->cx, 475);
    EXPECT_EQ(dlg->cy, 378);
    EXPECT_STREQ(dlg->fontFamily, "MS UI Gothic");
    EXPECT_EQ(dlg->pointSize, 9);
    EXPECT_EQ(dlg->controls.front().nId, IDOK) << "the first control takes the focus";
    const Placement fixed[] = {
        {IDOK, ControlKind::DefPushButton, "終了", 383, 343, 85, 28},
        // One row of buttons after the direction box (ending at 136), all as tall as 終了.
        {IDC_GUIDED_TEST, ControlKind::PushButton, "聴力チェック…", 141, 343, 80, 28},
        {IDC_RESULTS, ControlKind::PushButton, "結果", 226, 343, 44, 28},
        {IDC_SETTINGS, ControlKind::PushButton, "設定", 275, 343, 44, 28},
        {IDC_HELP_BUTTON, ControlKind::PushButton, "ヘルプ", 324, 343, 54, 28},
        {IDC_DIRECTION, ControlKind::ComboDropDown, "", 76, 350, 60, 42},
        // Rows: band 3, and band 9 in the same columns.
        {1015, ControlKind::TrackBar, "", 103, 115, 133, 14},
        {1013, ControlKind::PushButton, "自動", 76, 113, 24, 15},
        {1014, ControlKind::PushButton, "手動", 238, 113, 24, 15},
        {1093, ControlKind::TrackBar, "", 305, 316, 133, 14},
        {1091, ControlKind::PushButton, "自動", 278, 314, 24, 15},
        {1092, ControlKind::PushButton, "手動", 440, 314, 24, 15},
    };
    for (const Placement& placement : fixed)
        ExpectPlacement(*dlg, placement);
    std::map<int, int> idCount;
    for (const ControlTemplate& control : dlg->controls)
        ++idCount[control.nId];
    for (const ChannelControlIds& ids : CHANNEL_CONTROL_IDS) {
        EXPECT_EQ(idCount[ids.nSlider], 1);
        EXPECT_EQ(idCount[ids.nAutoButton], 1);
        EXPECT_EQ(idCount[ids.nManualButton], 1);
    }
    EXPECT_EQ(idCount[IDC_STATIC], 2 + BAND_COUNT + 1) << "two groups, ten band labels, one direction label";
}

TEST(ResourcesTest, SettingsAndAboutTemplatesStringAndIcon)
{
    const DialogTemplate* config = FindDialogTemplate(IDD_CONFIG);
    ASSERT_NE(config, nullptr);
    EXPECT_STREQ(config->caption, "設定");
    EXPECT_STREQ(config->fontFamily, "MS Shell Dlg");
    EXPECT_EQ(config->pointSize, 8);
    ExpectPlacement(*config, {IDC_SAMPLE_RATE, ControlKind::ComboDropDownList, "", 91, 25, 67, 44});
    ExpectPlacement(*config, {IDC_INTERVAL_SPIN, ControlKind::Spin, "", 147, 60, 11, 21});
    ASSERT_EQ(config->controls.size(), 9u);
    EXPECT_EQ(config->controls[5].nId, IDC_INTERVAL_EDIT) << "the spin control's buddy comes right before it";

    const DialogTemplate* about = FindDialogTemplate(IDD_ABOUTBOX);
    ASSERT_NE(about, nullptr);
    EXPECT_STREQ(about->caption, "バージョン情報 Velmora");
    EXPECT_EQ(about->controls.front().kind, ControlKind::Icon);
    EXPECT_STREQ(about->controls.front().text, ResourceIconPath(IDR_MAINFRAME));
    EXPECT_STREQ(about->controls[1].text, "Velmora, Version 1.0");
    EXPECT_TRUE(about->controls[1].style & SS_NOPREFIX);

    EXPECT_EQ(FindDialogTemplate(101), nullptr);
    EXPECT_EQ(LoadResourceString(IDS_ABOUTBOX), "バージョン情報 Velmora(&A)...");
    EXPECT_EQ(LoadResourceString(102), "");
    EXPECT_FALSE(LoadResourceIcon(IDR_MAINFRAME).pixmap(32, 32).isNull());
    EXPECT_TRUE(LoadResourceIcon(1).isNull());
}
