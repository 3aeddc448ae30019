// The help file, read in its child process: whatever the file holds, the
// reader comes back within its time, with every object or none.
#include <chrono>
#include <cstdint>

#include "CFuzzFile.h"
#include "ChmObjects.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const CFuzzFile file;
    const auto start = std::chrono::steady_clock::now();
    ChmObjects objects;
    const bool bRead = ReadChmObjects(file.Write(data, size).c_str(), objects);
    FUZZ_CHECK(std::chrono::steady_clock::now() - start < std::chrono::seconds(5));
    FUZZ_CHECK(bRead || objects.empty());
    for (const auto& [key, content] : objects) {
        FUZZ_CHECK(key == ChmObjectKey(key));
        FUZZ_CHECK(content.size() <= 16u * 1024 * 1024);
    }
    return 0;
}
