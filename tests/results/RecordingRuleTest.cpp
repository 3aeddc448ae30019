#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <optional>
#include <variant>
#include <vector>

#include "CResultSession.h"
#include "RecordingRule.h"

namespace {

constexpr std::time_t kNow = 1'800'000'000;

double Linear(double dDbfs)
{
    return std::pow(10.0, dDbfs / 20.0);
}

// Bursts by their peaks in dBFS, oldest first; the latest is cut by the stop
// unless bLastWhole. Each was set at its peak, or at setDbfs where the attack
// held it below the level set.
std::vector<PlayedBurst> Bursts(std::initializer_list<double> peaksDbfs, bool bLastWhole = false,
                                std::optional<double> setDbfs = std::nullopt)
{
    std::vector<PlayedBurst> bursts;
    for (const double dDbfs : peaksDbfs)
        bursts.push_back({Linear(dDbfs), true, Linear(setDbfs.value_or(dDbfs))});
    if (!bursts.empty())
        bursts.back().bComplete = bLastWhole;
    return bursts;
}

PresentationEnd Manual(int nEar, int nBand, int nPos, double dSeconds, std::vector<PlayedBurst> bursts)
{
    return {nEar, nBand, TEST_FREQUENCIES[nBand], false, 1, nPos, EEnding::Stopped, dSeconds, std::move(bursts)};
}

PresentationEnd Auto(int nEar, int nBand, int nStep, int nPos, EEnding ending, double dSeconds,
                     std::vector<PlayedBurst> bursts)
{
    return {nEar, nBand, TEST_FREQUENCIES[nBand], true, nStep, nPos, ending, dSeconds, std::move(bursts)};
}

PresentationEnd Capped(PresentationEnd end, int nTopPos)
{
    end.nTopPos = nTopPos;
    return end;
}

struct Delete {
    int nEar;
    int nFrequency;
};

struct Expected {
    double dLevelDbfs;
    EMethod method;
    EFlag flag;
};

// One step of a sitting, and what the channel it touched holds afterwards.
struct Step {
    const char* what;
    std::variant<PresentationEnd, Delete> action;
    int nEar;
    int nFrequency;
    std::optional<Expected> expected;
};

} // namespace

// What one presentation records, fed with the burst levels the engine reports.
TEST(RecordingRuleTest, TheLevelIsThePeakOfTheBurstThePersonJudged)
{
    struct Case {
        const char* what;
        PresentationEnd end;
        std::optional<double> level; // nothing: no result
        double dSlider;
        EFlag flag = EFlag::Ok;
    };
    const Case cases[] = {
        {"manual at the top, 100 ms at 125 Hz: the ramp holds every burst low",
         Manual(0, 0, 100, 1.2, Bursts({-49.3, -49.3, -49.3}, true, 0.0)), -49.3, 0.0},
        {"manual, slider paged up just before the stop: the level played, heard at the bottom",
         Manual(0, 3, 50, 2.1, Bursts({-60.0, -60.0}, true)), -60.0, -30.0, EFlag::BelowRange},
        {"manual at the slider's bottom: heard at the floor", Manual(0, 3, 0, 2.1, Bursts({-60.0, -60.0}, true)),
         -60.0, -60.0, EFlag::BelowRange},
        {"manual at the bottom, 100 ms: at the floor, as far as the attack rose",
         Manual(1, 3, 0, 1.2, Bursts({-61.7, -61.7, -61.7}, true, -60.0)), -61.7, -60.0, EFlag::BelowRange},
        {"manual one step above the bottom: a threshold", Manual(1, 3, 1, 2.1, Bursts({-59.4, -59.4}, true)), -59.4,
         -59.4},
        {"manual at 500 Hz, 100 ms, slider at -45: the attack held it at -71.2",
         Manual(0, 2, 25, 1.2, Bursts({-71.2, -71.2, -71.2}, true, -45.0)), -71.2, -45.0},
        {"manual, stopped early in a burst that had not yet risen: the burst before",
         Manual(1, 3, 50, 1.5, Bursts({-30.0, -30.0, -41.7})), -30.0, -30.0},
        {"manual, stopped during a burst louder than the one before: that burst, as far as it rose",
         Manual(1, 3, 60, 1.5, Bursts({-30.0, -30.0, -27.1})), -27.1, -24.0},
        {"upward sweep: the latest burst", Auto(1, 3, 1, 23, EEnding::Stopped, 2.8, Bursts({-47.4, -46.8, -46.2})),
         -46.2, -46.2},
        {"upward sweep stopped in the pause: the latest burst", Auto(1, 3, 1, 24, EEnding::Stopped, 3.0,
                                                                      Bursts({-47.4, -46.8, -46.2}, true)),
         -46.2, -45.6},
        {"upward ramp-limited sweep: its loudest burst, not the slider", Auto(1, 3, 1, 11, EEnding::Stopped, 2.8,
                                                                               Bursts({-59.3, -58.7, -58.1})),
         -58.1, -53.4},
        {"upward sweep stopped early in a burst: the burst before", Auto(1, 3, 1, 11, EEnding::Stopped, 2.8,
                                                                          Bursts({-59.3, -58.7, -95.0})),
         -58.7, -53.4},
        {"below the slider's range: as played", Auto(1, 3, 1, 11, EEnding::Stopped, 2.8,
                                                     Bursts({-68.9, -68.3, -61.7}, false, -53.4)),
         -61.7, -53.4},
        {"downward sweep that left the bottom at 100 ms: its last burst, as played",
         Auto(0, 1, -1, 0, EEnding::BelowRange, 60.0, Bursts({-60.5, -61.1}, true, -60.0)), -61.1, -60.0,
         EFlag::BelowRange},
        {"downward sweep: the burst before the latest, the last one heard",
         Auto(0, 4, -1, 71, EEnding::Stopped, 4.0, Bursts({-16.2, -16.8, -17.4})), -16.8, -17.4},
        {"downward sweep stopped early in a burst: still the one before it",
         Auto(0, 4, -1, 71, EEnding::Stopped, 4.0, Bursts({-16.2, -16.8, -90.0})), -16.8, -17.4},
        {"downward sweep stopped during its first burst", Auto(0, 4, -1, 100, EEnding::Stopped, 1.1, Bursts({0.0})),
         std::nullopt, 0.0},
        {"downward sweep stopped after its first burst",
         Auto(0, 4, -1, 99, EEnding::Stopped, 1.2, Bursts({0.0}, true)), std::nullopt, -0.6},
        {"shorter than 1 s", Manual(0, 5, 40, 0.45, Bursts({-36.0}, true)), std::nullopt, -36.0},
        {"1 s without one whole burst", Manual(0, 5, 40, 1.4, Bursts({-36.0})), std::nullopt, -36.0},
        {"nothing played", Manual(0, 5, 40, 1.4, {}), std::nullopt, -36.0},
        {"exactly 1 s with one whole burst", Manual(0, 5, 40, 1.0, Bursts({-36.0}, true)), -36.0, -36.0},
        {"a silent burst at the bottom: the quietest level a file keeps",
         Manual(0, 5, 0, 1.5, {{0.0, true, Linear(-60.0)}}), -120.0, -60.0, EFlag::BelowRange},
        {"quieter than a file keeps: at its end", Manual(0, 5, 20, 1.5, {{1e-7, true, Linear(-48.0)}}), -120.0,
         -48.0},
        {"full scale rounds to 0.0", Manual(0, 5, 100, 1.5, {{1.0, true, 1.0}}), 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<ResultRecord> record = RecordOf(c.end, kNow);
        ASSERT_EQ(record.has_value(), c.level.has_value());
        if (!record)
            continue;
        EXPECT_DOUBLE_EQ(record->dLevelDbfs, *c.level);
        EXPECT_DOUBLE_EQ(record->LevelDb(), *c.level + 60.0);
        ASSERT_TRUE(record->sliderDbfs.has_value());
        EXPECT_DOUBLE_EQ(*record->sliderDbfs, c.dSlider);
        EXPECT_EQ(record->flag, c.flag);
    }
}

TEST(RecordingRuleTest, EachWayAPresentationEndsRecordsItsResult)
{
    const Step steps[] = {
        {"manual, stopped by a press", Manual(0, 3, 50, 2.1, Bursts({-30.0, -30.0})), 0, 1000, Expected{-30.0, EMethod::Manual, EFlag::Ok}},
        {"upward sweep stopped at position 23", Auto(1, 0, 1, 23, EEnding::Stopped, 21.0, Bursts({-46.8, -46.2})), 1, 125,
         Expected{-46.2, EMethod::AutoUp, EFlag::Ok}},
        {"downward sweep stopped at position 71", Auto(1, 4, -1, 71, EEnding::Stopped, 26.1, Bursts({-17.4, -18.0})), 1, 2000,
         Expected{-17.4, EMethod::AutoDown, EFlag::Ok}},
        {"upward sweep that left the top by itself", Auto(0, 9, 1, 100, EEnding::AboveRange, 90.9, Bursts({-0.6, 0.0}, true)), 0, 16000,
         Expected{0.0, EMethod::AutoUp, EFlag::AboveRange}},
        {"downward sweep that left the bottom by itself", Auto(0, 0, -1, 0, EEnding::BelowRange, 90.0, Bursts({-59.4, -60.0}, true)), 0, 125,
         Expected{-60.0, EMethod::AutoDown, EFlag::BelowRange}},
        {"upward sweep that reached a level cap at position 75",
         Capped(Auto(1, 7, 1, 75, EEnding::AboveRange, 84.0, Bursts({-15.6, -15.0}, true)), 75), 1, 8000,
         Expected{-15.0, EMethod::AutoUp, EFlag::AboveRange}},
        {"a wrong row pressed and corrected at once", Manual(0, 5, 40, 0.6, Bursts({-36.0}, true)), 0, 3000, std::nullopt},
        {"an upward sweep stopped at once", Auto(0, 6, 1, 1, EEnding::Stopped, 0.1, {}), 0, 4000, std::nullopt},
        {"one second with a whole burst counts", Manual(0, 6, 10, 1.0, Bursts({-54.0}, true)), 0, 4000, Expected{-54.0, EMethod::Manual, EFlag::Ok}},
        {"a later result replaces the earlier", Auto(0, 3, 1, 61, EEnding::Stopped, 2.7, Bursts({-24.0, -23.4})), 0, 1000,
         Expected{-23.4, EMethod::AutoUp, EFlag::Ok}},
        {"a short press keeps the earlier result", Manual(0, 3, 90, 0.3, Bursts({-6.0})), 0, 1000,
         Expected{-23.4, EMethod::AutoUp, EFlag::Ok}},
        {"top of the slider stopped by a press", Manual(1, 9, 100, 1.2, Bursts({0.0}, true)), 1, 16000,
         Expected{0.0, EMethod::Manual, EFlag::Ok}},
        {"deleted", Delete{1, 2000}, 1, 2000, std::nullopt},
    };
    CResultSession session({kNow, 44100, 500, "out"});
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (const auto* end = std::get_if<PresentationEnd>(&step.action)) {
            if (const std::optional<ResultRecord> record = RecordOf(*end, kNow))
                session.Record(*record);
        } else {
            const Delete& del = std::get<Delete>(step.action);
            EXPECT_TRUE(session.Remove(del.nEar, del.nFrequency));
        }
        const ResultRecord* record = session.Find(step.nEar, step.nFrequency);
        ASSERT_EQ(record != nullptr, step.expected.has_value());
        if (record == nullptr)
            continue;
        EXPECT_DOUBLE_EQ(record->dLevelDbfs, step.expected->dLevelDbfs);
        EXPECT_DOUBLE_EQ(record->LevelDb(), step.expected->dLevelDbfs + 60.0);
        EXPECT_EQ(record->method, step.expected->method);
        EXPECT_EQ(record->flag, step.expected->flag);
        EXPECT_EQ(record->recordedAt, kNow);
    }
    EXPECT_EQ(session.m_results.size(), 7u) << "one result per channel";
    EXPECT_FALSE(session.Remove(1, 2000)) << "nothing left to delete";
    for (std::size_t i = 1; i < session.m_results.size(); ++i) {
        const ResultRecord& a = session.m_results[i - 1];
        const ResultRecord& b = session.m_results[i];
        EXPECT_TRUE(a.nEar < b.nEar || (a.nEar == b.nEar && a.nFrequency < b.nFrequency));
    }
}

// The mark "*" says the burst played stayed below the level set for it: the
// attack had not reached it, or a manual slider move had not reached the tone.
// An upward sweep's last burst a step below the slider is the normal case.
TEST(RecordingRuleTest, OnlyABurstBelowTheLevelSetForItFallsShort)
{
    const auto burst = [](double dPeakDbfs, double dSetDbfs) {
        return PlayedBurst{std::pow(10.0, dPeakDbfs / 20.0), true, std::pow(10.0, dSetDbfs / 20.0)};
    };
    const struct {
        const char* what;
        PresentationEnd end;
        EShortfall expected;
    } cases[] = {
        {"upward sweep stopped after a level update: a step below the slider",
         Auto(0, 3, 1, 51, EEnding::Stopped, 20.0, {burst(-30.0, -30.0), burst(-29.4, -29.4)}), EShortfall::None},
        {"upward sweep whose attack had not reached its level",
         Auto(0, 0, 1, 51, EEnding::Stopped, 20.0, {burst(-31.2, -30.0), burst(-30.6, -29.4)}), EShortfall::Ramp},
        {"downward sweep: the burst before the latest, above the slider",
         Auto(0, 3, -1, 49, EEnding::Stopped, 20.0, {burst(-30.0, -30.0), burst(-30.6, -30.6)}), EShortfall::None},
        {"manual at its slider", Manual(0, 3, 50, 3.0, {burst(-30.0, -30.0), burst(-30.0, -30.0)}), EShortfall::None},
        {"manual, slider moved up just before the stop",
         Manual(0, 3, 60, 3.0, {burst(-30.0, -30.0), burst(-30.0, -30.0)}), EShortfall::SliderMoved},
        {"manual, slider moved down: the tone played louder, no shortfall",
         Manual(0, 3, 40, 3.0, {burst(-30.0, -30.0), burst(-30.0, -30.0)}), EShortfall::None},
        {"manual with a short attack", Manual(0, 0, 50, 3.0, {burst(-32.0, -30.0), burst(-32.0, -30.0)}),
         EShortfall::Ramp},
        {"a sweep that left the range has no mark",
         Auto(0, 0, 1, 100, EEnding::AboveRange, 60.0, {burst(-2.0, -0.6), burst(-1.4, 0.0)}), EShortfall::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<ResultRecord> record = RecordOf(c.end, kNow);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->Shortfall(), c.expected);
    }
    // A file from before the set level was kept: a manual tone was meant at its slider.
    ResultRecord old{EAR_LEFT, 125, -49.3, EMethod::Manual, EFlag::Ok, 0, -30.0};
    EXPECT_EQ(old.Shortfall(), EShortfall::Unknown);
    old.method = EMethod::AutoUp;
    EXPECT_EQ(old.Shortfall(), EShortfall::None) << "a sweep's slider says nothing of its last burst";
}
