#pragma once
// The management grade of the noise guideline (騒音障害防止のためのガイドライン,
// 厚生労働省, 令和5年4月20日 基発0420第2号, 聴力レベルに基づく管理区分): the
// high range is the worse of 4000 and 6000 Hz, the speech range the 3分法 average.
#include <map>
#include <optional>
#include <string_view>

#include "HearingLevels.h"

enum class EManagementGrade {
    Healthy,      // 健常者: high < 30 and speech < 30 dB HL
    Prodromal,    // 要観察者（前駆期）: high 30 … < 50, speech < 30
    Mild,         // 要観察者（軽度）: high ≥ 50, or speech 30 … < 40
    NeedsCare,    // 要管理者: speech ≥ 40
};

struct ManagementFinding {
    EManagementGrade grade;
    double dHighDbHl;   // the worse of 4000 and 6000 Hz
    double dSpeechDbHl; // 3分法
    bool bOutOfRange;   // a counted level lay out of range
};

// Nothing unless 500, 1000, 2000, 4000 and 6000 Hz all have a level.
std::optional<ManagementFinding> ManagementGradeOf(const std::map<int, HearingLevel>& levels);
std::string_view ManagementGradeName(EManagementGrade grade);
