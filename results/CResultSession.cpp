#include "CResultSession.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

auto ChannelKey(const ResultRecord& record)
{
    return std::make_tuple(record.nEar, record.nFrequency);
}

} // namespace

CResultSession::CResultSession(SessionInfo info) : m_info(std::move(info)) {}

void CResultSession::Record(const ResultRecord& record)
{
    const auto place = std::lower_bound(m_results.begin(), m_results.end(), record,
                                        [](const ResultRecord& a, const ResultRecord& b) {
                                            return ChannelKey(a) < ChannelKey(b);
                                        });
    if (place != m_results.end() && ChannelKey(*place) == ChannelKey(record))
        *place = record;
    else
        m_results.insert(place, record);
}

bool CResultSession::Remove(int nEar, int nFrequency)
{
    const auto removed = std::remove_if(m_results.begin(), m_results.end(), [&](const ResultRecord& record) {
        return record.nEar == nEar && record.nFrequency == nFrequency;
    });
    const bool bFound = removed != m_results.end();
    m_results.erase(removed, m_results.end());
    return bFound;
}

const ResultRecord* CResultSession::Find(int nEar, int nFrequency) const
{
    for (const ResultRecord& record : m_results) {
        if (record.nEar == nEar && record.nFrequency == nFrequency)
            return &record;
    }
    return nullptr;
}
