#pragma once
// A PulseAudio of the test's own, with one null sink, that the test can kill
// and start again at the same address, as a desktop's server can die and come
// back, or stop and continue. Its address is Address(): put it in
// PULSE_SERVER before the process first opens an ALSA device.
#include <string>
#include <sys/types.h>

class CPrivateSoundServer {
public:
    CPrivateSoundServer();
    ~CPrivateSoundServer();
    CPrivateSoundServer(const CPrivateSoundServer&) = delete;
    CPrivateSoundServer& operator=(const CPrivateSoundServer&) = delete;

    std::string Address() const;
    // Starts the server and returns once it answers (false after 10 s).
    bool Start();
    // Kills it at once, as a crash would.
    void Kill();
    // Stops it (SIGSTOP) and lets it go on (SIGCONT), as a debugger or a hung
    // machine would: it neither answers nor closes its connections meanwhile.
    void Freeze();
    void Thaw();

private:
    bool Answers() const;

    std::string m_dir;
    pid_t m_pid = -1;
};
