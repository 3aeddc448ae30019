#pragma once
// A number as a person types it into a field: ASCII or full-width digits (as an
// input method gives them), a point or a comma (also full-width) before the
// decimals, an optional sign, spaces around. Nothing else is a number: not
// "nan", "inf", an exponent or a thousands separator.
#include <optional>
#include <string_view>

// utf8: the field's text. Nothing when it is no number, or empty.
std::optional<double> ParseTypedNumber(std::string_view utf8);
