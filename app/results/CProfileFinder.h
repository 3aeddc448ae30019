#pragma once
// Finds the calibration profile for the sound output in use: asks the sound server
// for the output and its volume and reads the profile folder on a thread of its
// own, since both can take up to a second, and tells the window thread.
#include <QObject>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "ProfileChoice.h"
#include "SoundOutputState.h"

struct FoundProfile {
    SoundOutputState output;
    ProfileChoice choice;
    // The person's pick is in use but could not be kept for the next start.
    bool bPickNotSaved = false;
};

class CProfileFinder {
public:
    // picksFile keeps the profile picked for each output; onFound runs on the
    // window thread, once per Find.
    CProfileFinder(std::filesystem::path folder, std::filesystem::path picksFile,
                   std::function<void(const FoundProfile&)> onFound);
    // Waits for a search still under way (a second at most).
    ~CProfileFinder();
    CProfileFinder(const CProfileFinder&) = delete;
    CProfileFinder& operator=(const CProfileFinder&) = delete;

    // picked: the profile the person chose among several matching ones; when it
    // matches, it is kept for the output and wins from then on. Without one, the
    // output's kept pick wins, else the newest. A search under way finishes
    // first; the next one follows it.
    void Find(const ProfileKey& picked = {});

    std::filesystem::path m_folder;
    std::filesystem::path m_picksFile;
    // Asks the sound server; a test may answer in its place.
    std::function<SoundOutputState()> m_queryOutput;

private:
    void Delivered(const FoundProfile& found);

    std::function<void(const FoundProfile&)> m_onFound;
    std::thread m_thread;
    bool m_bRunning;
    std::optional<ProfileKey> m_nextPick; // a Find that came while one ran
    QObject m_receiver;
};
