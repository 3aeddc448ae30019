// What the waveOut functions refuse before and at the device: foreign
// formats and devices, headers in the wrong state, stale handles.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "CScopedWaveOutBackend.h"
#include "CTestWindow.h"
#include "CVirtualWaveOut.h"

namespace {

constexpr WAVEFORMATEX kFormat{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};

struct Device {
    CVirtualWaveOut card;
    CScopedWaveOutBackend use{card};
    CTestWindow window;
    HWAVEOUT hwo = nullptr;
    char data[64] = {};
    WAVEHDR header{data, sizeof data, 0, 0, 0, 0, nullptr, 0};

    void Open()
    {
        ASSERT_EQ(waveOutOpen(&hwo, WAVE_MAPPER, &kFormat, reinterpret_cast<DWORD_PTR>(&window), 0,
                              CALLBACK_WINDOW),
                  MMSYSERR_NOERROR);
    }
};

WAVEFORMATEX With(std::function<void(WAVEFORMATEX&)> change)
{
    WAVEFORMATEX format = kFormat;
    change(format);
    return format;
}

TEST(WaveOutFunctions, RefuseFormatsAndDevicesThisOutputCannotPlay)
{
    const struct {
        const char* name;
        UINT uDeviceID;
        WAVEFORMATEX format;
        MMRESULT expected;
    } cases[] = {
        {"the program's format", WAVE_MAPPER, kFormat, MMSYSERR_NOERROR},
        {"at 48000 Hz", WAVE_MAPPER, With([](auto& f) { f.nSamplesPerSec = 48000; }), MMSYSERR_NOERROR},
        {"device 0", 0, kFormat, MMSYSERR_NOERROR},
        {"a second device", 1, kFormat, MMSYSERR_BADDEVICEID},
        {"mono", WAVE_MAPPER, With([](auto& f) { f.nChannels = 1; f.nBlockAlign = 2; }), WAVERR_BADFORMAT},
        {"8 bits", WAVE_MAPPER, With([](auto& f) { f.wBitsPerSample = 8; f.nBlockAlign = 2; }), WAVERR_BADFORMAT},
        {"not PCM", WAVE_MAPPER, With([](auto& f) { f.wFormatTag = 3; }), WAVERR_BADFORMAT},
        {"rate 0", WAVE_MAPPER, With([](auto& f) { f.nSamplesPerSec = 0; }), WAVERR_BADFORMAT},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Device device;
        EXPECT_EQ(waveOutOpen(nullptr, row.uDeviceID, &row.format, 0, 0, WAVE_FORMAT_QUERY), row.expected);
        // A refused format never reaches the device.
        EXPECT_EQ(device.card.CallCount(CVirtualWaveOut::ECall::Query), row.expected == MMSYSERR_NOERROR ? 1 : 0);
        EXPECT_FALSE(device.card.IsOpen());
    }
}

TEST(WaveOutFunctions, HeaderRulesAndStaleHandles)
{
    Device device;
    device.Open();
    WAVEHDR& header = device.header;
    EXPECT_EQ(waveOutWrite(device.hwo, &header, sizeof header), WAVERR_UNPREPARED);
    EXPECT_EQ(waveOutPrepareHeader(device.hwo, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutWrite(device.hwo, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutWrite(device.hwo, &header, sizeof header), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutUnprepareHeader(device.hwo, &header, sizeof header), WAVERR_STILLPLAYING);
    EXPECT_EQ(header.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);

    EXPECT_EQ(device.card.Advance(16), 16u);
    EXPECT_EQ(header.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(waveOutUnprepareHeader(device.hwo, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(header.dwFlags, WHDR_DONE);
    MMTIME time{TIME_MS, {}};
    EXPECT_EQ(waveOutGetPosition(device.hwo, &time, sizeof time), MMSYSERR_NOERROR);
    EXPECT_EQ(time.wType, TIME_SAMPLES);
    EXPECT_EQ(time.u.sample, 16u);

    const HWAVEOUT stale = device.hwo;
    EXPECT_EQ(waveOutClose(stale), MMSYSERR_NOERROR);
    device.Open();
    EXPECT_NE(device.hwo, stale);
    EXPECT_EQ(waveOutPrepareHeader(stale, &header, sizeof header), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutClose(stale), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutPrepareHeader(device.hwo, nullptr, sizeof header), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutGetPosition(device.hwo, nullptr, sizeof time), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutClose(device.hwo), MMSYSERR_NOERROR);
}

// Idle before the first write and after a reset; starved when the queue runs
// dry in between.
TEST(WaveOutFunctions, VirtualCardStarvesOnlyWhilePlaying)
{
    Device device;
    device.Open();
    EXPECT_EQ(device.card.Advance(100), 0u);
    EXPECT_EQ(device.card.StarvedFrames(), 0u);

    ASSERT_EQ(waveOutPrepareHeader(device.hwo, &device.header, sizeof device.header), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device.hwo, &device.header, sizeof device.header), MMSYSERR_NOERROR);
    EXPECT_EQ(device.card.Advance(20), 16u);
    EXPECT_EQ(device.card.StarvedFrames(), 4u);
    EXPECT_EQ(device.card.Position(), 16u);

    ASSERT_EQ(waveOutReset(device.hwo), MMSYSERR_NOERROR);
    EXPECT_EQ(device.card.Advance(100), 0u);
    EXPECT_EQ(device.card.StarvedFrames(), 4u);
    EXPECT_EQ(waveOutClose(device.hwo), MMSYSERR_NOERROR);
}

// A card whose open runs out of threads or memory half-way, as the ALSA
// device does when its thread cannot start.
class CThrowingWaveOut : public CVirtualWaveOut {
public:
    explicit CThrowingWaveOut(std::function<void()> fail) : m_fail(std::move(fail)) {}

    MMRESULT Open(HWAVEOUT* phwo, const WAVEFORMATEX&, HWND) override
    {
        *phwo = reinterpret_cast<HWAVEOUT>(&m_fail); // a handle made before the failure
        m_fail();
        return MMSYSERR_NOERROR;
    }

private:
    std::function<void()> m_fail;
};

TEST(WaveOutFunctions, AnOpenThatThrowsGivesNoMemoryAndNoHandle)
{
    const std::function<void()> failures[] = {
        [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); },
        [] { throw std::bad_alloc(); },
        [] { throw std::length_error("vector"); },
    };
    for (const auto& fail : failures) {
        CThrowingWaveOut card(fail);
        CScopedWaveOutBackend use(card);
        CTestWindow window;
        HWAVEOUT hwo = nullptr;
        EXPECT_EQ(waveOutOpen(&hwo, WAVE_MAPPER, &kFormat, reinterpret_cast<DWORD_PTR>(&window), 0,
                              CALLBACK_WINDOW),
                  MMSYSERR_NOMEM);
        EXPECT_EQ(hwo, nullptr) << "no handle of a device that is not there";
    }
}

} // namespace
