#pragma once
// Finds the calibration profile for the sound output in use: asks the sound server
// for the output and its volume and reads the profile folder on a thread of its
// own, since both can take up to a second, and tells the window thread.
#include <QObject>
#include <filesystem>
#include <functional>
#include <thread>

#include "ProfileChoice.h"
#include "SoundOutputState.h"

struct FoundProfile {
    SoundOutputState output;
    ProfileChoice choice;
};

class CProfileFinder {
public:
    // onFound runs on the window thread, once per Find.
    CProfileFinder(std::filesystem::path folder, std::function<void(const FoundProfile&)> onFound);
    // Waits for a search still under way (a second at most).
    ~CProfileFinder();
    CProfileFinder(const CProfileFinder&) = delete;
    CProfileFinder& operator=(const CProfileFinder&) = delete;

    // pickedName: the profile the person chose among several matching ones.
    // A search under way finishes first; the next one follows it.
    void Find(const std::string& pickedName = {});

    std::filesystem::path m_folder;

private:
    void Delivered(const FoundProfile& found);

    std::function<void(const FoundProfile&)> m_onFound;
    std::thread m_thread;
    bool m_bRunning;
    std::optional<std::string> m_nextPick; // a Find that came while one ran
    QObject m_receiver;
};
