#pragma once
// Keeps the current session: records each presentation's result in memory at
// once. The sound output is asked and the session's file written off the window
// thread, so that neither a stop nor the window ever waits for the sound server
// or the disk. Window thread only.
#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <filesystem>
#include <functional>
#include <vector>
#include <memory>

#include "CResultSession.h"
#include "CProfileFinder.h"
#include "CSessionStore.h"
#include "PresentationEnd.h"
#include "SoundOutputState.h"

class CResultsKeeper {
public:
    // nSampleRate: the engine's, fixed for the life of the program. queryOutput
    // asks the sound server, off the window thread; a test may answer in its place.
    CResultsKeeper(int nSampleRate, int nInterval, std::filesystem::path folder,
                   std::function<SoundOutputState()> queryOutput = QuerySoundOutput);
    // Waits for the saves under way and writes what is not written yet.
    ~CResultsKeeper();
    CResultsKeeper(const CResultsKeeper&) = delete;
    CResultsKeeper& operator=(const CResultsKeeper&) = delete;

    void OnPresentationEnd(const PresentationEnd& end, int nInterval);
    // A guided test's thresholds so far and its figures, which replace the last ones.
    // nOnlyEar: a run of that ear alone, whose thresholds replace the ear's earlier
    // guided ones; the other ear keeps its thresholds and their counts.
    void OnGuidedResults(const std::vector<ResultRecord>& records, const GuidedFigures& figures,
                         std::optional<int> nOnlyEar = std::nullopt);
    void DeleteResult(int nEar, int nFrequency);
    // Puts a deleted result back.
    void RestoreResult(const ResultRecord& record);
    // The finished session stays saved; the new one starts empty.
    void NewSession(int nInterval);
    // True while the output is asked, or a save waits or runs.
    bool IsBusy() const;
    // The profile in force for the output and volume found. A session that holds
    // results keeps the one it was measured with; the next session takes it.
    void ApplyFound(const FoundProfile& found);
    // The profile the person picked among the matching ones, at once: an empty
    // session takes it, and so does one measured at that profile's output and volume.
    void UseProfile(const CalibrationProfile& profile);

    CResultSession m_session;
    CSessionStore m_store;
    // The session's file once its first save is done; empty before.
    std::filesystem::path m_file;
    // Told after every change of the session, before it is written, and when
    // the sound output's answer arrives.
    std::function<void()> m_onChanged;
    // Told when a new session starts, so that its output and profile are looked up again.
    std::function<void()> m_onNewSession;
    // The latest look-up; nothing until one has finished.
    std::optional<FoundProfile> m_found;

private:
    struct SaveOutcome {
        int nSerial;
        bool bSaved;
        std::filesystem::path file;
    };

    void Changed();
    // Saves once the output has been asked with a result to save.
    void SaveWhenOutputKnown();
    void StartSave();
    void OnSaved(const SaveOutcome& outcome);
    void AskSoundOutput();
    void OnSoundOutput();
    void ApplySoundOutput(const SoundOutputState& state);
    void Warn(int nSerial);

    std::function<SoundOutputState()> m_queryOutput;
    int m_nSampleRate;
    int m_nSerial;       // the session's number: tells answers about earlier sessions apart
    bool m_bSavePending;
    bool m_bOutputRecorded; // asked with a result to save: the session's output and volume
    bool m_bAsking;         // until the answer is taken in
    bool m_bAskAgain;       // the session changed while the output was being asked
    bool m_bAskedForSave;
    int m_nAskedSerial;
    int m_nSavesRunning;
    int m_nWarnedSerial; // one message per session when saving fails
    // The file of the session, claimed and written by the saving thread only.
    std::shared_ptr<std::filesystem::path> m_pFile;
    // One thread, so that saves land in the order they were made.
    QThreadPool m_savePool;
    QFutureWatcher<SoundOutputState> m_outputAsker;
    QObject m_deferred;
};
