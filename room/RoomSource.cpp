#include "RoomSource.h"

#include <chrono>
#include <pulse/pulseaudio.h>

#include "CPulseQuery.h"

namespace {

constexpr auto SERVER_WAIT = std::chrono::milliseconds(1000);

struct SourceQuery {
    RoomSourceState state;
    CPulseQuery* pQuery = nullptr;
};

void OnSourceInfo(pa_context*, const pa_source_info* pInfo, int nEol, void* pUser)
{
    auto* query = static_cast<SourceQuery*>(pUser);
    if (nEol == 0 && pInfo != nullptr) {
        query->state.kind = pInfo->monitor_of_sink != PA_INVALID_INDEX ? ESourceKind::Monitor
                                                                        : ESourceKind::Microphone;
        if (pInfo->description != nullptr)
            query->state.sName = pInfo->description;
        query->state.nRate = static_cast<int>(pInfo->sample_spec.rate);
    }
    if (nEol != 0)
        query->pQuery->Done();
}

void OnServerInfo(pa_context* pContext, const pa_server_info* pInfo, void* pUser)
{
    auto* query = static_cast<SourceQuery*>(pUser);
    query->state.kind = ESourceKind::NoSource;
    if (pInfo == nullptr || pInfo->default_source_name == nullptr) {
        query->pQuery->Done();
        return;
    }
    if (pa_operation* pOperation = pa_context_get_source_info_by_name(pContext, pInfo->default_source_name,
                                                                       OnSourceInfo, query))
        pa_operation_unref(pOperation);
    else
        query->pQuery->Done();
}

} // namespace

RoomSourceState QueryDefaultSource()
{
    SourceQuery source;
    const bool bAnswered = CPulseQuery::Run(
        [&source](pa_context* pContext, CPulseQuery& query) {
            source.pQuery = &query;
            if (pa_operation* pOperation = pa_context_get_server_info(pContext, OnServerInfo, &source))
                pa_operation_unref(pOperation);
            else
                query.Done();
        },
        SERVER_WAIT);
    if (!bAnswered)
        source.state = RoomSourceState{};
    return source.state;
}
