#pragma once
// Everything a report says about a session, its baseline and its profile, as
// plain data with its Japanese texts: the results window, the PDF, the PNG and
// the guided summary draw this and compute nothing of their own.
#include <optional>
#include <string>
#include <vector>

// Relative dB (0 = −60 dBFS), or dB HL under a calibration profile.
enum class EReportScale { Relative, HearingLevel };

// What a level carries beside its figure; a list, so that new marks join it.
enum class EReportMark {
    AboveRange,   // not heard up to the top: ">"
    BelowRange,   // heard down to the bottom: "<"
    PlayedBelowSet, // the burst played stayed below the level set for it: "*"
    NearNoise,      // a guided threshold measured too close to the room's noise: "≈"
    Masked,         // found with masking noise in the other ear: "M"
    MaskingDilemma, // the masked search found no plateau; no threshold: "?"
    PossibleShadow, // masking was needed but not done; no threshold: "?"
    Unreliable,     // answers too scattered, twice, for a threshold: "?"
    Estimated,      // dB HL from an offset the profile did not hold but estimated: "推"
};

// One symbol of the audiogram.
struct ChartPoint {
    int nEar;
    int nFrequency;
    double dLevel; // in the chart's scale
    std::vector<EReportMark> marks;
    // Drawn with the masked symbol: right △, left □.
    bool bMasked = false;

    bool Has(EReportMark mark) const;
    // A dilemma or a possible shadow: drawn with "?", not with an arrow.
    bool IsDoubtful() const;
    // Out-of-range and doubtful results are no thresholds: the ear's line does
    // not pass through them.
    bool IsThreshold() const;
};

// The dB HL a frequency can reach at this volume, shaded on the chart.
struct ChartBand {
    int nFrequency;
    double dLow;
    double dHigh;
};

struct ReportChart {
    EReportScale scale = EReportScale::Relative;
    // The first level line: the scale's (0 dB, −10 dB HL), or the 10 dB line
    // above the highest-drawn point (played below the slider's bottom).
    double dGridTop = 0.0;
    // Every frequency on the axis, ascending: the test frequencies and any other
    // the sessions hold; with its label ("1k").
    std::vector<int> frequencies;
    std::vector<std::string> labels;
    std::vector<ChartPoint> current;
    // Drawn in grey behind, only when it is on the chart's scale.
    std::vector<ChartPoint> baseline;
    std::vector<ChartBand> reach;
    // Below the chart: the symbols, the marks and what the scale means.
    std::string note;
};

enum class ERowKind { Level, Difference, HearingLevel };

struct ReportRow {
    ERowKind kind;
    int nEar;
    std::string label;             // "右", "左 差", "右 HL"
    std::vector<std::string> cells; // one per column of ReportTable::frequencies, then the average
    std::vector<std::string> tips;  // as cells; empty where there is nothing to say
    bool bGreyed = false;           // differences that cannot be compared
};

struct ReportTable {
    std::vector<int> frequencies;
    std::vector<std::string> header; // "dB", the labels, "平均"
    // The current session's level rows (right, then left) first; then the
    // differences with a baseline; then the hearing levels under a profile.
    std::vector<ReportRow> rows;
};

// One column of details: when and how a session was measured, and its guided
// test's reliability when it had one.
struct ReportDetails {
    std::string title;
    std::vector<std::string> lines;
    std::vector<std::string> reliability; // empty without a guided test
    std::vector<std::string> noise;       // the room's noise; empty without a guided test
};

struct ReportModel {
    std::string title;    // "聴力測定の結果"
    // What a one-sided result may mean, shown first: a sudden drop against
    // the baseline, then an asymmetry; empty when neither.
    std::vector<std::string> advice;
    std::string dateLine; // "開始: … 最初の結果: …"
    ReportChart chart;
    ReportTable table;
    std::string averages; // each ear's mean over 500–4000 Hz in relative dB
    // "基準: … 有意な変化なし"; empty without a baseline.
    std::string comparison;
    // Each rule that fired, "右耳: 2000–4000 Hz 平均 +12.0 dB"; empty when none.
    std::string shift;
    // The profile, each ear's averages, grade, screening and management grade.
    std::vector<std::string> hearing;
    // The masking levels, the possible shadows and the dilemmas, one line each;
    // empty when there are none.
    std::vector<std::string> masking;
    // Each ear's plain verdict with its next step, or how to calibrate; empty
    // for a session without results.
    std::vector<std::string> verdicts;
    // The reliability verdict alone ("信頼性: 良好"); empty without a guided test.
    std::string reliabilityVerdict;
    bool bReliable = true;
    // What each mark in the table and chart means; only the marks shown.
    std::vector<std::string> legend;
    // The guided thresholds, right ear first, each in the scale of the report.
    std::vector<std::string> guidedLines;
    std::string scaleNote; // what the levels are relative to, or that they are dB HL
    ReportDetails details;
    std::optional<ReportDetails> baselineDetails;
};
