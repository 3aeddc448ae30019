#pragma once
// The small texts every part of a report is made of: figures to one decimal,
// dates, ears, frequencies and the session's details.
#include <ctime>
#include <string>
#include <vector>

#include "CResultSession.h"
#include "ResultComparison.h"

// "12.0", always with '.', whatever the locale; never "-0.0".
std::string OneDecimal(double dValue);
// "+12.0", "-3.0", "0.0".
std::string SignedOneDecimal(double dValue);
// "2026/12/16 11:15" in local time.
std::string DateTimeText(std::time_t time);
// "右耳" / "左耳".
std::string EarText(int nEar);
// "125", "1k", "6k", "16k".
std::string FrequencyLabel(int nFrequency);
// "開始: … 最初の結果: …"
std::string SessionDateText(const CResultSession& session);
// "出力先: … 音量: 40 %"
std::string SoundOutputText(const SessionInfo& info);
// "サンプリング周波数: 44100 Hz 提示間隔: 500 ms"
std::string RateAndIntervalText(const SessionInfo& info);
// "出力先・音量が違います"
std::string IncomparableText(const std::vector<EIncomparable>& reasons);
// "ヘッドホン A (騒音計、2026/12/20)"
std::string ProfileText(const SessionProfile& profile);
