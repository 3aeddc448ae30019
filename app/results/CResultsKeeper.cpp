#include "CResultsKeeper.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <ctime>
#include <string>
#include <utility>

#include "MessageBox.h"
#include "RecordingRule.h"

namespace {

// Without a usable HOME or XDG_DATA_HOME there is no folder to name: say why instead.
std::string SaveFailureText(const std::filesystem::path& folder)
{
    const std::string strFolder =
        folder.empty() ? "（環境変数 XDG_DATA_HOME と HOME のどちらからも保存先のフォルダーが決まりません）"
                       : folder.string();
    return "測定結果を保存できません。次のフォルダーを作成または書き込みできませんでした。\n" + strFolder +
           "\n測定はこのまま続けられます。";
}

} // namespace

CResultsKeeper::CResultsKeeper(int nSampleRate, int nInterval, std::filesystem::path folder,
                               std::function<SoundOutputState()> queryOutput)
    : m_session({std::time(nullptr), nSampleRate, nInterval, {}}),
      m_store(std::move(folder)),
      m_queryOutput(std::move(queryOutput)),
      m_nSampleRate(nSampleRate),
      m_nSerial(0),
      m_bSavePending(false),
      m_bOutputRecorded(false),
      m_bAsking(false),
      m_bAskAgain(false),
      m_bAskedForSave(false),
      m_nAskedSerial(-1),
      m_nSavesRunning(0),
      m_nWarnedSerial(-1),
      m_pFile(std::make_shared<std::filesystem::path>())
{
    m_savePool.setMaxThreadCount(1);
    QObject::connect(&m_outputAsker, &QFutureWatcherBase::finished, &m_deferred, [this] { OnSoundOutput(); });
    // Known early, so that the history can tell which sessions compare.
    AskSoundOutput();
}

CResultsKeeper::~CResultsKeeper()
{
    m_savePool.waitForDone();
    if (!m_bSavePending)
        return;
    // Closing: the output's answer is worth its second at most.
    if (!m_bOutputRecorded && m_bAsking) {
        m_outputAsker.waitForFinished();
        ApplySoundOutput(m_outputAsker.result());
    }
    if (!m_store.Save(m_session, *m_pFile))
        Warn(m_nSerial);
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

void CResultsKeeper::OnGuidedResults(const std::vector<ResultRecord>& records, const GuidedFigures& figures,
                                     std::optional<int> nOnlyEar)
{
    GuidedFigures kept = figures;
    if (nOnlyEar) {
        std::erase_if(m_session.m_results, [&](const ResultRecord& r) {
            return r.nEar == *nOnlyEar && r.method == EMethod::Guided;
        });
        if (m_session.m_guided) {
            for (const auto& [channel, counts] : m_session.m_guided->counts) {
                if (channel.first != *nOnlyEar)
                    kept.counts.insert({channel, counts});
            }
        }
    }
    for (const ResultRecord& record : records)
        m_session.Record(record);
    m_session.m_guided = kept;
    Changed();
}

void CResultsKeeper::DeleteResult(int nEar, int nFrequency)
{
    if (m_session.Remove(nEar, nFrequency))
        Changed();
}

void CResultsKeeper::RestoreResult(const ResultRecord& record)
{
    m_session.Record(record);
    Changed();
}

void CResultsKeeper::NewSession(int nInterval)
{
    // The finished session keeps the output known so far.
    if (m_bSavePending)
        StartSave();
    // A later session starts later, so that the history keeps their order.
    const std::time_t start = std::max(std::time(nullptr), m_session.m_info.startTime + 1);
    m_session = CResultSession({start, m_nSampleRate, nInterval, {}});
    m_file.clear();
    m_pFile = std::make_shared<std::filesystem::path>();
    ++m_nSerial;
    m_bOutputRecorded = false;
    AskSoundOutput();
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
    // The output and its volume are the keeper's own answer, recorded with the first result.
    m_session.m_info.profile =
        found.choice.profile ? std::optional(found.choice.profile->ForSession()) : std::nullopt;
    if (m_onChanged)
        m_onChanged();
}

void CResultsKeeper::UseProfile(const CalibrationProfile& profile)
{
    const SessionInfo& info = m_session.m_info;
    const bool bMeasured = !m_session.m_results.empty();
    if (bMeasured && !MatchesOutput(profile, info.soundOutput, info.nVolumePercent))
        return;
    m_session.m_info.profile = profile.ForSession();
    // Results measured already are written again with their new hearing levels.
    if (bMeasured)
        Changed();
    else if (m_onChanged)
        m_onChanged();
}

bool CResultsKeeper::IsBusy() const
{
    return m_bSavePending || m_nSavesRunning > 0 || m_bAsking;
}

void CResultsKeeper::Changed()
{
    if (m_onChanged)
        m_onChanged();
    if (m_bSavePending)
        return;
    m_bSavePending = true;
    QTimer::singleShot(0, &m_deferred, [this] { SaveWhenOutputKnown(); });
}

void CResultsKeeper::SaveWhenOutputKnown()
{
    if (!m_bSavePending)
        return;
    // Asked once per session, when there is first something to save.
    if (!m_bOutputRecorded) {
        AskSoundOutput();
        return;
    }
    StartSave();
}

void CResultsKeeper::StartSave()
{
    m_bSavePending = false;
    ++m_nSavesRunning;
    // The saving thread gets copies; only the file name is shared, and only it writes that.
    (void)QtConcurrent::run(&m_savePool, [this, store = m_store, session = m_session, pFile = m_pFile,
                                          nSerial = m_nSerial] {
        const SaveOutcome outcome{nSerial, store.Save(session, *pFile), *pFile};
        // Dropped with m_deferred when the keeper is gone.
        QMetaObject::invokeMethod(&m_deferred, [this, outcome] { OnSaved(outcome); }, Qt::QueuedConnection);
    });
}

void CResultsKeeper::OnSaved(const SaveOutcome& outcome)
{
    --m_nSavesRunning;
    if (outcome.nSerial == m_nSerial && !outcome.file.empty() && m_file != outcome.file) {
        m_file = outcome.file;
        if (m_onChanged)
            m_onChanged();
    }
    if (!outcome.bSaved)
        Warn(outcome.nSerial);
}

void CResultsKeeper::AskSoundOutput()
{
    if (m_bAsking) {
        m_bAskAgain = true;
        return;
    }
    m_bAsking = true;
    m_bAskAgain = false;
    m_bAskedForSave = m_bSavePending;
    m_nAskedSerial = m_nSerial;
    m_outputAsker.setFuture(QtConcurrent::run(m_queryOutput));
}

void CResultsKeeper::OnSoundOutput()
{
    m_bAsking = false;
    ApplySoundOutput(m_outputAsker.result());
    if (m_bAskAgain) {
        AskSoundOutput();
        return;
    }
    m_bOutputRecorded = m_bAskedForSave && m_nAskedSerial == m_nSerial;
    if (m_onChanged)
        m_onChanged();
    SaveWhenOutputKnown();
}

void CResultsKeeper::ApplySoundOutput(const SoundOutputState& state)
{
    SessionInfo& info = m_session.m_info;
    info.soundOutput = state.sName;
    info.nVolumePercent = state.nVolumePercent;
    info.bMuted = state.bMuted;
}

void CResultsKeeper::Warn(int nSerial)
{
    if (nSerial == m_nWarnedSerial)
        return;
    m_nWarnedSerial = nSerial;
    AfxMessageBox(SaveFailureText(m_store.m_folder).c_str(), MB_OK | MB_ICONEXCLAMATION);
}
