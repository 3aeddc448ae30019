#pragma once
// What stands in for a window handle: anything that accepts posted messages.
#include "Types.h"

constexpr UINT WM_APP = 0x8000;

class CMessageWindow {
public:
    virtual ~CMessageWindow() = default;
    // Must be callable from any thread and must not block.
    virtual void Post(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

using HWND = CMessageWindow*;

// Posts without waiting; a null window drops the message.
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
