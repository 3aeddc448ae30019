#include "SoundOutputState.h"

#include <alsa/asoundlib.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <pulse/pulseaudio.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kServerWait = std::chrono::milliseconds(1000);

struct SinkQuery {
    pa_mainloop* pLoop = nullptr;
    pa_context* pContext = nullptr;
    SoundOutputState state;
    bool bDone = false;
};

void OnSinkInfo(pa_context*, const pa_sink_info* pInfo, int nEol, void* pUser)
{
    auto* query = static_cast<SinkQuery*>(pUser);
    if (nEol == 0 && pInfo != nullptr) {
        if (pInfo->description != nullptr)
            query->state.sName = pInfo->description;
        query->state.nVolumePercent = static_cast<int>(
            std::lround(100.0 * pa_cvolume_avg(&pInfo->volume) / PA_VOLUME_NORM));
        query->state.bMuted = pInfo->mute != 0;
        const double dDb = pa_sw_volume_to_dB(pa_cvolume_avg(&pInfo->volume));
        if ((pInfo->flags & PA_SINK_DECIBEL_VOLUME) != 0 && std::isfinite(dDb))
            query->state.dVolumeDb = dDb;
    }
    if (nEol != 0)
        query->bDone = true;
}

void OnServerInfo(pa_context* pContext, const pa_server_info* pInfo, void* pUser)
{
    auto* query = static_cast<SinkQuery*>(pUser);
    if (pInfo == nullptr || pInfo->default_sink_name == nullptr) {
        query->bDone = true;
        return;
    }
    if (pa_operation* pOperation = pa_context_get_sink_info_by_name(pContext, pInfo->default_sink_name,
                                                                     OnSinkInfo, query))
        pa_operation_unref(pOperation);
    else
        query->bDone = true;
}

void OnContextState(pa_context* pContext, void* pUser)
{
    auto* query = static_cast<SinkQuery*>(pUser);
    const pa_context_state_t state = pa_context_get_state(pContext);
    if (state == PA_CONTEXT_READY) {
        if (pa_operation* pOperation = pa_context_get_server_info(pContext, OnServerInfo, query))
            pa_operation_unref(pOperation);
        else
            query->bDone = true;
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        query->bDone = true;
    }
}

SoundOutputState DefaultSinkState()
{
    SinkQuery query;
    query.pLoop = pa_mainloop_new();
    if (query.pLoop == nullptr)
        return {};
    query.pContext = pa_context_new(pa_mainloop_get_api(query.pLoop), "Velmora");
    if (query.pContext != nullptr) {
        pa_context_set_state_callback(query.pContext, OnContextState, &query);
        // Never start a server just to learn a name.
        if (pa_context_connect(query.pContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
            const auto deadline = Clock::now() + kServerWait;
            while (!query.bDone && Clock::now() < deadline) {
                const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
                // Each round waits at most for what is left of the deadline.
                if (pa_mainloop_prepare(query.pLoop, static_cast<int>(left.count())) < 0 ||
                    pa_mainloop_poll(query.pLoop) < 0 || pa_mainloop_dispatch(query.pLoop) < 0)
                    break;
            }
            pa_context_disconnect(query.pContext);
        }
        pa_context_unref(query.pContext);
    }
    pa_mainloop_free(query.pLoop);
    return query.state;
}

std::string OneLine(std::string text)
{
    for (char& c : text) {
        if (c == '\n')
            c = ' ';
    }
    return text;
}

std::string AlsaDefaultDescription()
{
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0)
        return {};
    std::string description;
    for (void** hint = hints; *hint != nullptr && description.empty(); ++hint) {
        char* name = snd_device_name_get_hint(*hint, "NAME");
        char* desc = snd_device_name_get_hint(*hint, "DESC");
        if (name != nullptr && desc != nullptr && std::strcmp(name, "default") == 0)
            description = OneLine(desc);
        std::free(name);
        std::free(desc);
    }
    snd_device_name_free_hint(hints);
    return description;
}

} // namespace

SoundOutputState QuerySoundOutput()
{
    SoundOutputState state = DefaultSinkState();
    if (state.sName.empty())
        state.sName = AlsaDefaultDescription();
    if (state.sName.empty())
        state.sName = "default";
    return state;
}

std::string SoundOutputName()
{
    return QuerySoundOutput().sName;
}
