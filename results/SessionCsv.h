#pragma once
// A session as a UTF-8 CSV file: '#' header lines with the session's details,
// then the column header row and one row per recorded channel.
#include <optional>
#include <string>

#include "CResultSession.h"

// The column header row, exactly.
extern const char* const RESULT_COLUMNS;

std::string SessionToCsv(const CResultSession& session);

// A file that is not a valid session gives no session and a short Japanese
// reason; reading never throws.
struct CsvReadResult {
    std::optional<CResultSession> session;
    std::string error;
};
CsvReadResult SessionFromCsv(const std::string& text);
