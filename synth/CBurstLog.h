#pragma once
// The latest bursts one oscillator played: where each began and ended in the
// output stream and the peak level it reached. One thread writes at a time
// (the render thread while the engine runs, the window thread otherwise); any
// thread reads at any time. A reader never blocks the writer: it copies the
// ring and tries again if the writer changed it meanwhile (a sequence lock).
#include <atomic>
#include <cstdint>

enum class EBurstEnd : std::int32_t {
    Open,  // still sounding
    Gate,  // its gate closed: it played its whole tone phase
    Stop,  // the engine stopped during it
};

struct BurstReport {
    std::uint32_t nStartFrame = 0; // stream frame of its first sample
    std::uint32_t nEndFrame = 0;   // first frame after it; only once ended
    double dAmplitude = 0.0;       // the amplitude set when it began
    double dPeak = 0.0;            // the largest sample it reached, linear
    EBurstEnd end = EBurstEnd::Open;
};

class CBurstLog {
public:
    static constexpr int kCapacity = 8;

    // Writer side. Never allocate, lock or wait.
    void Clear();
    void Begin(std::uint32_t nFrame, double dAmplitude);
    void RaisePeak(double dPeak);
    void End(std::uint32_t nFrame);
    // A stop at nFrame: bursts that had not begun there never played.
    void DropFrom(std::uint32_t nFrame);
    // Whether the latest burst still sounds at nFrame, and where it began.
    bool SoundsAt(std::uint32_t nFrame, std::uint32_t& nStart) const;
    // The latest burst ends at the stop, nFrame, with the peak it reached before.
    void CutAt(std::uint32_t nFrame, double dPeakBefore);

    // Any thread. Copies the latest bursts, oldest first, into pOut (room for
    // kCapacity) and returns how many there are.
    int Read(BurstReport* pOut) const;

private:
    struct Slot {
        std::atomic<std::uint32_t> nStartFrame{0};
        std::atomic<std::uint32_t> nEndFrame{0};
        std::atomic<double> dAmplitude{0.0};
        std::atomic<double> dPeak{0.0};
        std::atomic<EBurstEnd> end{EBurstEnd::Open};
    };

    BurstReport Load(int nIndex) const;
    void Store(int nIndex, const BurstReport& burst);
    BurstReport Latest() const;
    void WriteLatest(const BurstReport& burst);
    void BeginWrite();
    void EndWrite();

    Slot m_slots[kCapacity];
    // Bursts logged since the last Clear; the latest sits at (count − 1) % capacity.
    std::atomic<std::uint32_t> m_nCount{0};
    // Bursts the ring still holds: a burst dropped after it overwrote an older
    // one leaves that one lost.
    std::atomic<std::uint32_t> m_nHeld{0};
    // Odd while the writer changes the ring.
    std::atomic<std::uint32_t> m_nSequence{0};
};
