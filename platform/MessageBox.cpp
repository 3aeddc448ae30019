#include "MessageBox.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_presenterMutex;
MessageBoxPresenter g_presenter;
}

void SetMessageBoxPresenter(MessageBoxPresenter presenter)
{
    std::lock_guard lock(g_presenterMutex);
    g_presenter = std::move(presenter);
}

int AfxMessageBox(const char* text, UINT type)
{
    MessageBoxPresenter presenter;
    {
        // Copied so that a box waiting for the user holds no lock.
        std::lock_guard lock(g_presenterMutex);
        presenter = g_presenter;
    }
    const std::string message = text != nullptr ? text : "";
    if (presenter)
        presenter(message, type);
    else
        std::fprintf(stderr, "%s\n", message.c_str());
    return IDOK;
}
