// The session file reader: an accepted session holds only values within their
// ranges, and what it writes back reads the same.
#include <cmath>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "ResultRecord.h"
#include "SessionCsv.h"

namespace {

bool Within(double dValue, double dMin, double dMax)
{
    return dValue >= dMin && dValue <= dMax;
}

void CheckInfo(const SessionInfo& info)
{
    FUZZ_CHECK(info.nSampleRate == 44100 || info.nSampleRate == 48000);
    FUZZ_CHECK(info.nInterval >= 100 && info.nInterval <= 1000);
    FUZZ_CHECK(info.nVolumePercent >= -1 && info.nVolumePercent <= 1000);
    if (info.profile) {
        for (const auto& [nFrequency, dOffset] : info.profile->offsetsDb) {
            FUZZ_CHECK(IsResultFrequency(nFrequency));
            FUZZ_CHECK(Within(dOffset, OFFSET_DB_MIN, OFFSET_DB_MAX));
        }
    }
}

void CheckSession(const CResultSession& session)
{
    CheckInfo(session.m_info);
    for (const ResultRecord& record : session.m_results) {
        FUZZ_CHECK(record.nEar == EAR_LEFT || record.nEar == EAR_RIGHT);
        FUZZ_CHECK(IsResultFrequency(record.nFrequency));
        FUZZ_CHECK(Within(record.dLevelDbfs, LEVEL_DBFS_LOWEST, LEVEL_DBFS_MAX));
        FUZZ_CHECK(!record.sliderDbfs || Within(*record.sliderDbfs, LEVEL_DBFS_MIN, LEVEL_DBFS_MAX));
        FUZZ_CHECK(!record.maskingDbfs || Within(*record.maskingDbfs, LEVEL_DBFS_LOWEST, LEVEL_DBFS_MAX));
    }
    if (session.m_guided) {
        const GuidedFigures& guided = *session.m_guided;
        FUZZ_CHECK(guided.nFalseAlarms >= 0 && guided.nCatchTrials >= 0);
        FUZZ_CHECK(!guided.dMedianResponseMs || Within(*guided.dMedianResponseMs, 0.0, 60000.0));
        FUZZ_CHECK(!guided.retest || std::isfinite(guided.retest->second));
        for (const auto& [channel, counts] : guided.counts) {
            FUZZ_CHECK(counts.nResponses >= 0 && counts.nResponses <= counts.nAscents);
            if (counts.noise) {
                FUZZ_CHECK(Within(counts.noise->dMedianDbfs, -150.0, 10.0));
                FUZZ_CHECK(std::isfinite(counts.noise->dRiseDb));
                FUZZ_CHECK(!counts.noise->dMedianDbSpl || std::isfinite(*counts.noise->dMedianDbSpl));
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CsvReadResult read = SessionFromCsv(std::string(reinterpret_cast<const char*>(data), size));
    if (!read.session) {
        FUZZ_CHECK(!read.error.empty());
        return 0;
    }
    CheckSession(*read.session);
    const std::string written = SessionToCsv(*read.session);
    const CsvReadResult again = SessionFromCsv(written);
    FUZZ_CHECK(again.session);
    FUZZ_CHECK(SessionToCsv(*again.session) == written);
    return 0;
}
