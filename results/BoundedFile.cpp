#include "BoundedFile.h"

#include <fstream>

BoundedFileText ReadBoundedFile(const std::filesystem::path& path, std::uintmax_t nMaxBytes,
                                const std::string& tooLarge)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {std::nullopt, "ファイルを開けません"};
    // Read one byte past the limit: a file that grows meanwhile is still caught.
    std::string text(nMaxBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (file.bad())
        return {std::nullopt, "ファイルを読めません"};
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > nMaxBytes)
        return {std::nullopt, tooLarge};
    return {std::move(text), {}};
}
