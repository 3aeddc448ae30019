#include "CSinkListener.h"

#include <algorithm>
#include <thread>

#include "CMonitorCapture.h"
#include "MaskingLevel.h"
#include "SignalAnalysis.h"

namespace {

constexpr double SOUND_ENDED_BELOW_BEGIN_DB = 6.0;
constexpr int BLOCKS_PER_SECOND = 50;
// A drop-out of up to 0.1 s on a loaded machine does not make two tones of one;
// the tones played lie 0.25 s apart at least.
constexpr int BRIDGED_BLOCKS = 5;
// A block is a tone of a listened frequency when the sine at that frequency
// holds its level; at other frequencies, and in a block only partly filled by
// a ramp, it holds less.
constexpr double PURE_TONE_DB = 1.0;

} // namespace

CSinkListener::CSinkListener(const CMonitorCapture& capture, Thresholds thresholds, double dAttenuationDb,
                             double dSoundBeginsDbfs)
    : m_capture(capture), m_thresholds(std::move(thresholds)), m_dAttenuationDb(dAttenuationDb),
      m_dSoundBeginsDbfs(dSoundBeginsDbfs)
{
}

std::optional<CSinkListener::Tone> CSinkListener::WaitForHeardTone(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        Follow();
        if (!m_heard.empty()) {
            const Tone tone = m_heard.front();
            m_heard.pop_front();
            return tone;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Whole blocks only; the rest waits for the next call.
void CSinkListener::Follow()
{
    const std::size_t nBlock = static_cast<std::size_t>(m_capture.SampleRate() / BLOCKS_PER_SECOND);
    const std::vector<std::int16_t> fresh = m_capture.Recorded(m_nRead);
    const std::size_t nBlocks = fresh.size() / 2 / nBlock;
    const std::vector<double> channels[2] = {ChannelOf(fresh, 0), ChannelOf(fresh, 1)};
    for (std::size_t b = 0; b < nBlocks; ++b) {
        std::vector<double> blocks[2];
        for (int nEar = 0; nEar < 2; ++nEar) {
            const auto begin = channels[nEar].begin() + static_cast<std::ptrdiff_t>(b * nBlock);
            blocks[nEar].assign(begin, begin + static_cast<std::ptrdiff_t>(nBlock));
        }
        const double dSeconds = static_cast<double>(m_nRead / 2 + b * nBlock) / m_capture.SampleRate();
        for (int nEar = 0; nEar < 2; ++nEar)
            OnBlock(nEar, blocks[nEar], blocks[1 - nEar], dSeconds);
    }
    m_nRead += nBlocks * nBlock * 2;
}

// The noise masks as effective masking does: its level less the band's correction.
bool CSinkListener::HeardAcross(int nEar, int nFrequency, double dLevel, const std::vector<double>& other) const
{
    const auto threshold = m_thresholds.find({1 - nEar, nFrequency});
    if (m_dAttenuationDb < 0.0 || threshold == m_thresholds.end())
        return false;
    const double dMasking = SineLevelDbfs(other) - MaskingCorrectionDb(nFrequency);
    return dLevel - m_dAttenuationDb >= std::max(threshold->second, dMasking);
}

void CSinkListener::OnBlock(int nEar, const std::vector<double>& block, const std::vector<double>& other,
                            double dSeconds)
{
    const double dBlock = SineLevelDbfs(block);
    int nFrequency = 0;
    bool bReached = false;
    for (const auto& [key, dThreshold] : m_thresholds) {
        if (key.first != nEar)
            continue;
        const double dLevel =
            SineAmplitudeTrack(block, key.second, m_capture.SampleRate(), block.size(), block.size()).front();
        if (dLevel >= dBlock - PURE_TONE_DB) {
            nFrequency = key.second;
            bReached = dLevel >= dThreshold || HeardAcross(nEar, key.second, dLevel, other);
        }
    }
    Ear& ear = m_ears[nEar];
    if (!ear.bSounding) {
        if (dBlock < m_dSoundBeginsDbfs)
            return;
        ear.bSounding = true;
        ear.nQuietBlocks = 0;
        ear.tone = {nEar, 0, dBlock, false, dSeconds, dSeconds};
    }
    if (dBlock < m_dSoundBeginsDbfs - SOUND_ENDED_BELOW_BEGIN_DB) {
        if (++ear.nQuietBlocks == 1)
            ear.tone.dEndSeconds = dSeconds;
        if (ear.nQuietBlocks >= BRIDGED_BLOCKS) {
            ear.bSounding = false;
            m_tones.push_back(ear.tone);
        }
        return;
    }
    ear.nQuietBlocks = 0;
    ear.tone.dPeakDbfs = std::max(ear.tone.dPeakDbfs, dBlock);
    if (nFrequency != 0)
        ear.tone.nFrequency = nFrequency;
    if (bReached && !ear.tone.bHeard) {
        ear.tone.bHeard = true;
        m_heard.push_back(ear.tone);
    }
}
