#pragma once
// One control of a dialog template: what it is, its caption and where it sits,
// in dialog units.
#include "MessageBox.h"
#include "Types.h"

enum class ControlKind {
    PushButton,
    DefPushButton,
    GroupBox,
    Static,
    Icon,          // text is the Qt resource path of the icon
    TrackBar,      // horizontal, no tick marks
    ComboDropDown, // with an edit field
    ComboDropDownList,
    Edit,          // single line
    Spin,          // up-down control; its buddy is the control before it
};

// Style bits that change how a control looks; the values are the original ones.
constexpr UINT SS_LEFT = 0x0000;
constexpr UINT SS_CENTER = 0x0001;
constexpr UINT SS_RIGHT = 0x0002;
constexpr UINT SS_NOPREFIX = 0x0080;
constexpr UINT SS_CENTERIMAGE = 0x0200;
constexpr UINT WS_BORDER = 0x00800000;

// The id of controls that nobody looks up.
constexpr int IDC_STATIC = -1;
// The buttons that end a dialog: IDOK (1) as confirmed, IDCANCEL as cancelled.
constexpr int IDCANCEL = 2;

struct ControlTemplate {
    int nId;
    ControlKind kind;
    const char* text; // UTF-8
    int x;
    int y;
    int cx;
    int cy;
    UINT style;
};
