#pragma once
// One question to the sound server through libpulse, on a main loop of its own
// with a deadline, so a server that does not answer costs at most the wait.
// Never on the window thread. Never starts a server.
#include <chrono>
#include <functional>

struct pa_context;

class CPulseQuery {
public:
    // onReady runs once the context is connected; its callbacks call Done().
    // False when no server answered, or the answer did not come in time.
    static bool Run(const std::function<void(pa_context*, CPulseQuery&)>& onReady,
                    std::chrono::milliseconds wait);
    void Done() { m_bDone = true; }

private:
    bool m_bDone = false;
    bool m_bFailed = false;
    const std::function<void(pa_context*, CPulseQuery&)>* m_pOnReady = nullptr;

    static void OnContextState(pa_context* pContext, void* pUser);
};
