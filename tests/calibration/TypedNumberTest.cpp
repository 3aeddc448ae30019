#include <gtest/gtest.h>

#include <optional>

#include "TypedNumber.h"

TEST(TypedNumberTest, ReadsWhatAPersonTypesAndNothingElse)
{
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"85", 85.0},
        {" 85.5 ", 85.5},
        {"85,5", 85.5},
        {"\xEF\xBC\x98\xEF\xBC\x95", 85.0},                         // ８５
        {"\xEF\xBC\x98\xEF\xBC\x95\xEF\xBC\x8E\xEF\xBC\x95", 85.5}, // ８５．５
        {"\xEF\xBC\x98\xEF\xBC\x95\xEF\xBC\x8C\xEF\xBC\x95", 85.5}, // ８５，５
        {"\xEF\xBC\x8D\xEF\xBC\x93", -3.0},                         // －３
        {"\xE3\x80\x80" "90\xE3\x80\x80", 90.0},                    // ideographic spaces
        {"+7", 7.0},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"1e3", std::nullopt},
        {"85.", std::nullopt},
        {".5", std::nullopt},
        {"8 5", std::nullopt},
        {"1,234.5", std::nullopt},
        {"85dB", std::nullopt},
        {"\xEF\xBC\x8F", std::nullopt}, // ／
        {"\xEF\xBC\xA1", std::nullopt}, // Ａ
        {"\xEF\xBC", std::nullopt},     // cut short
        {"+-3", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseTypedNumber(c.text), c.value);
    }
}
