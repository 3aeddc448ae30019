#pragma once
// Keeps the current session: records each presentation's result in memory at
// once and writes the session's file right after, from the event loop, so that
// the stop sequence is never held up by the disk. Window thread only.
#include <QObject>
#include <filesystem>
#include <functional>

#include "CResultSession.h"
#include "CProfileFinder.h"
#include "CSessionStore.h"
#include "PresentationEnd.h"

class CResultsKeeper {
public:
    // nSampleRate: the engine's, fixed for the life of the program.
    CResultsKeeper(int nSampleRate, int nInterval, std::filesystem::path folder);
    // Writes what is not written yet.
    ~CResultsKeeper();
    CResultsKeeper(const CResultsKeeper&) = delete;
    CResultsKeeper& operator=(const CResultsKeeper&) = delete;

    void OnPresentationEnd(const PresentationEnd& end, int nInterval);
    void DeleteResult(int nEar, int nFrequency);
    // The finished session stays saved; the new one starts empty.
    void NewSession(int nInterval);
    // Writes the session now if a change is waiting.
    void Flush();
    // The output, its volume and the profile in force. A session that holds
    // results keeps the ones it was measured with; the next session takes them.
    void ApplyFound(const FoundProfile& found);

    CResultSession m_session;
    CSessionStore m_store;
    // Told after every change of the session, before it is written.
    std::function<void()> m_onChanged;
    // Told when a new session starts, so that its output and profile are looked up again.
    std::function<void()> m_onNewSession;
    // The latest look-up; nothing until one has finished.
    std::optional<FoundProfile> m_found;

private:
    void Changed();

    int m_nSampleRate;
    bool m_bSavePending;
    bool m_bWarned; // one message per session when saving fails
    QObject m_deferred;
};
