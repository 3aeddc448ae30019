// The settings file: whatever it holds, the record it loads is one the settings
// dialog could have written.
#include <cstdint>

#include "CConfigControl.h"
#include "CFuzzFile.h"
#include "FuzzCheck.h"
#include "MessageBox.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const CFuzzFile file;
    static const bool bQuiet = (SetMessageBoxPresenter([](const std::string&, UINT) {}), true);
    FUZZ_CHECK(bQuiet);
    const SetupData defaults = {44100, 500, 1};
    SetupData setup{};
    {
        const CConfigControl control(file.Write(data, size).c_str(), &setup, &defaults);
        FUZZ_CHECK(setup.nSampleRate == SAMPLE_RATE_44100 || setup.nSampleRate == SAMPLE_RATE_48000);
        FUZZ_CHECK(setup.nInterval >= INTERVAL_MIN && setup.nInterval <= INTERVAL_MAX);
        FUZZ_CHECK(setup.nStep == 1 || setup.nStep == -1);
    }
    // Saved at the end and loaded again, the record is the same.
    SetupData again{};
    const CConfigControl control(file.m_file.c_str(), &again, &defaults);
    FUZZ_CHECK(again == setup);
    return 0;
}
