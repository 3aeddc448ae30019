// The picks file: any file reads as some picks or none, a new pick is kept with
// the others, and an output name that is not UTF-8 finds its pick again.
#include <cstdint>
#include <string>

#include "CFuzzFile.h"
#include "CProfilePicks.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const CFuzzFile file;
    const CProfilePicks picks(file.Write(data, size));
    const std::string output = "Built-in Audio Analog Stereo";
    const std::string latin1 = "Caf\xe9 Audio";
    const ProfileKey before = picks.PickFor(output);
    const ProfileKey pick{"ヘッドホン A", "2026-12-20T10:15:00+09:00"};
    FUZZ_CHECK(picks.SetPick(latin1, pick));
    FUZZ_CHECK(picks.PickFor(latin1) == pick);
    FUZZ_CHECK(picks.PickFor(output) == before);
    return 0;
}
