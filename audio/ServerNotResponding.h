#pragma once
// "サウンドサーバーが応答しません。" reaches the person once for each stop or press
// that meets a stopped sound server: a playing device that finds it posts
// MM_WOM_STUCK to its window, which shows the text; a query or open that gives
// up shows it itself, unless such a notice is already on its way.
#include "MMSystem.h"

namespace ServerNotResponding {

// Any thread that may post to the window.
void Post(HWND window, HWAVEOUT hwo);
// The window, for the notice.
void Show();
// The wave output wrapper, for a query or open that gave up.
void ShowUnlessPosted();

} // namespace ServerNotResponding
