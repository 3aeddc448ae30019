#pragma once
// A private application-data folder and a recorder of message boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "MessageBox.h"
#include "SetupData.h"

inline void PrintTo(const SetupData& d, std::ostream* os)
{
    *os << "{" << d.nSampleRate << ", " << d.nInterval << ", " << d.nStep << "}";
}

class SettingsFixture : public ::testing::Test {
protected:
    using Bytes = std::vector<unsigned char>;

    void SetUp() override
    {
        char pattern[] = "/tmp/velmora-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        Remember("XDG_CONFIG_HOME");
        Remember("HOME");
        SetMessageBoxPresenter([this](const std::string& text, UINT type) {
            m_messages.emplace_back(text, type);
        });
    }

    void TearDown() override
    {
        SetMessageBoxPresenter(nullptr);
        for (const auto& [name, value] : m_savedEnv) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    static void SetEnv(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

    static Bytes ReadBytes(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    static void WriteBytes(const std::filesystem::path& path, const Bytes& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path m_root;
    std::vector<std::pair<std::string, UINT>> m_messages;

private:
    void Remember(const char* name)
    {
        const char* value = std::getenv(name);
        m_savedEnv.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> m_savedEnv;
};
