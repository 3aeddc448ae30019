#pragma once
// The application message box: OK only, warning icon, modal.
#include <functional>
#include <string>

#include "Types.h"

constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr int IDOK = 1;

// Shows text and returns once the user has confirmed it. Callable from any thread.
int AfxMessageBox(const char* text, UINT type = MB_OK);

// The one seam that decides how a box is shown: the program installs its window
// toolkit's box, tests install a recorder. Without one the text goes to stderr.
using MessageBoxPresenter = std::function<void(const std::string& text, UINT type)>;
void SetMessageBoxPresenter(MessageBoxPresenter presenter);
