#include "ReliabilityText.h"

#include <cmath>

#include "ReportText.h"

std::vector<std::string> ReliabilityLines(const GuidedFigures& figures)
{
    std::vector<std::string> lines;
    lines.push_back("誤反応: " + std::to_string(figures.nFalseAlarms) + " 回 (無音の試行 " +
                    std::to_string(figures.nCatchTrials) + " 回)");
    lines.push_back("音の合間の押し: " + std::to_string(figures.nGapPresses) + " 回");
    if (figures.retest)
        lines.push_back("1000 Hz の再測定 (" + EarText(figures.retest->first) +
                        "): " + (figures.retest->second < 0.0 ? "" : "+") + OneDecimal(figures.retest->second) + " dB");
    else
        lines.push_back("1000 Hz の再測定: なし");
    if (figures.dMedianResponseMs)
        lines.push_back("反応時間 (中央値): " + std::to_string(std::lround(*figures.dMedianResponseMs)) + " ms");
    return lines;
}

std::string ReliabilityVerdict(const GuidedFigures& figures)
{
    if (figures.IsReliable())
        return "信頼性: 良好";
    std::string reasons;
    if (figures.bFalseAlarmFlag)
        reasons = "音がないときに押した回数が多い";
    if (figures.bRetestFlag)
        reasons += (reasons.empty() ? "" : "、") + std::string("1000 Hz の再測定の差が 5 dB を超えた");
    std::string text = "信頼性: 要注意 (" + reasons + ")";
    if (figures.bRetestAsk && figures.retest)
        text.append("\n").append(EarText(figures.retest->first)).append("をもう一度測定してください。");
    return text;
}
