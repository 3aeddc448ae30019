#include "ServerNotResponding.h"

#include <atomic>

#include "MessageBox.h"

namespace {

constexpr char kText[] = "サウンドサーバーが応答しません。";

// Notices posted and not yet shown.
std::atomic<int> g_nPosted{0};

} // namespace

namespace ServerNotResponding {

void Post(HWND window, HWAVEOUT hwo)
{
    if (window == nullptr)
        return;
    g_nPosted.fetch_add(1);
    PostMessage(window, MM_WOM_STUCK, reinterpret_cast<WPARAM>(hwo), 0);
}

void Show()
{
    if (g_nPosted.load() > 0)
        g_nPosted.fetch_sub(1);
    AfxMessageBox(kText);
}

void ShowUnlessPosted()
{
    if (g_nPosted.load() == 0)
        AfxMessageBox(kText);
}

} // namespace ServerNotResponding
