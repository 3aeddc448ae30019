#pragma once
// Text from outside the program (a sound output's name) as one CSV field that a
// spreadsheet shows as text, never as a formula, and back again exactly.
#include <string>
#include <string_view>

// Every part of the text that a spreadsheet could take as a cell start (the
// start, and after each comma and spaces) gets a ' before =, +, -, @, a tab or
// a '. The field is quoted, quotes doubled, when it holds a comma or a quote or
// was changed that way.
std::string CsvTextField(std::string_view text);
// The text CsvTextField was given, from its field as written; an unquoted
// field is taken as it stands.
std::string TextOfCsvField(std::string_view field);
