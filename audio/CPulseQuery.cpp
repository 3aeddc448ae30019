#include "CPulseQuery.h"

#include <pulse/pulseaudio.h>

void CPulseQuery::OnContextState(pa_context* pContext, void* pUser)
{
    auto* query = static_cast<CPulseQuery*>(pUser);
    const pa_context_state_t state = pa_context_get_state(pContext);
    if (state == PA_CONTEXT_READY) {
        (*query->m_pOnReady)(pContext, *query);
    } else if (!PA_CONTEXT_IS_GOOD(state) && !query->m_bDone) { // not our own disconnect
        query->m_bFailed = true;
        query->m_bDone = true;
    }
}

bool CPulseQuery::Run(const std::function<void(pa_context*, CPulseQuery&)>& onReady, std::chrono::milliseconds wait)
{
    using Clock = std::chrono::steady_clock;
    CPulseQuery query;
    query.m_pOnReady = &onReady;
    pa_mainloop* pLoop = pa_mainloop_new();
    if (pLoop == nullptr)
        return false;
    pa_context* pContext = pa_context_new(pa_mainloop_get_api(pLoop), "Velmora");
    if (pContext != nullptr) {
        pa_context_set_state_callback(pContext, OnContextState, &query);
        if (pa_context_connect(pContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
            const auto deadline = Clock::now() + wait;
            while (!query.m_bDone && Clock::now() < deadline) {
                const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
                // Each round waits at most for what is left of the deadline.
                if (pa_mainloop_prepare(pLoop, static_cast<int>(left.count())) < 0 ||
                    pa_mainloop_poll(pLoop) < 0 || pa_mainloop_dispatch(pLoop) < 0)
                    break;
            }
            pa_context_disconnect(pContext);
        }
        pa_context_unref(pContext);
    }
    pa_mainloop_free(pLoop);
    return query.m_bDone && !query.m_bFailed;
}
