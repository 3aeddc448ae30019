#include "MessageWindow.h"

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hWnd == nullptr)
        return FALSE;
    hWnd->Post(message, wParam, lParam);
    return TRUE;
}
