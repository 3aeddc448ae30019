#include "SoundOutputState.h"

#include <alsa/asoundlib.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <pulse/pulseaudio.h>

#include "CPulseQuery.h"

namespace {

constexpr auto kServerWait = std::chrono::milliseconds(1000);

struct SinkQuery {
    SoundOutputState state;
    CPulseQuery* pQuery = nullptr;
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
    }
    if (nEol != 0)
        query->pQuery->Done();
}

void OnServerInfo(pa_context* pContext, const pa_server_info* pInfo, void* pUser)
{
    auto* query = static_cast<SinkQuery*>(pUser);
    if (pInfo == nullptr || pInfo->default_sink_name == nullptr) {
        query->pQuery->Done();
        return;
    }
    if (pa_operation* pOperation = pa_context_get_sink_info_by_name(pContext, pInfo->default_sink_name,
                                                                     OnSinkInfo, query))
        pa_operation_unref(pOperation);
    else
        query->pQuery->Done();
}

SoundOutputState DefaultSinkState()
{
    SinkQuery sink;
    CPulseQuery::Run(
        [&sink](pa_context* pContext, CPulseQuery& query) {
            sink.pQuery = &query;
            if (pa_operation* pOperation = pa_context_get_server_info(pContext, OnServerInfo, &sink))
                pa_operation_unref(pOperation);
            else
                query.Done();
        },
        kServerWait);
    return sink.state;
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
