#include "CResultsKeeper.h"

#include <QTimer>
#include <algorithm>
#include <ctime>
#include <string>
#include <utility>

#include "MessageBox.h"
#include "RecordingRule.h"
#include "SoundOutputState.h"

CResultsKeeper::CResultsKeeper(int nSampleRate, int nInterval, std::filesystem::path folder)
    : m_session({std::time(nullptr), nSampleRate, nInterval, {}}),
      m_store(std::move(folder)),
      m_nSampleRate(nSampleRate),
      m_bSavePending(false),
      m_bWarned(false)
{
}

CResultsKeeper::~CResultsKeeper()
{
    Flush();
}

void CResultsKeeper::OnPresentationEnd(const PresentationEnd& end, int nInterval)
{
    const std::optional<ResultRecord> record = RecordOf(end, std::time(nullptr));
    if (!record)
        return;
    m_session.m_info.nInterval = nInterval;
    m_session.Record(*record);
    Changed();
}

void CResultsKeeper::DeleteResult(int nEar, int nFrequency)
{
    if (m_session.Remove(nEar, nFrequency))
        Changed();
}

void CResultsKeeper::NewSession(int nInterval)
{
    Flush();
    // Two sessions in the same second would share one file name.
    const std::time_t start = std::max(std::time(nullptr), m_session.m_info.startTime + 1);
    m_session = CResultSession({start, m_nSampleRate, nInterval, {}});
    m_bWarned = false;
    if (m_found)
        ApplyFound(*m_found);
    if (m_onChanged)
        m_onChanged();
    if (m_onNewSession)
        m_onNewSession();
}

void CResultsKeeper::ApplyFound(const FoundProfile& found)
{
    m_found = found;
    if (!m_session.m_results.empty())
        return;
    SessionInfo& info = m_session.m_info;
    info.soundOutput = found.output.sName;
    info.nVolumePercent = found.output.nVolumePercent;
    info.profile = found.choice.profile ? std::optional(found.choice.profile->ForSession()) : std::nullopt;
    if (m_onChanged)
        m_onChanged();
}

void CResultsKeeper::Changed()
{
    if (m_onChanged)
        m_onChanged();
    if (m_bSavePending)
        return;
    m_bSavePending = true;
    QTimer::singleShot(0, &m_deferred, [this] { Flush(); });
}

void CResultsKeeper::Flush()
{
    if (!m_bSavePending)
        return;
    m_bSavePending = false;
    // Asked once per session, when there is first something to save.
    if (m_session.m_info.soundOutput.empty())
        m_session.m_info.soundOutput = SoundOutputName();
    if (m_store.Save(m_session) || m_bWarned)
        return;
    m_bWarned = true;
    const std::string text = "測定結果を保存できません。次のフォルダーを作成または書き込みできませんでした。\n" +
                             m_store.m_folder.string() + "\n測定はこのまま続けられます。";
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
}
