#include <gtest/gtest.h>

#include <optional>
#include <variant>

#include "CResultSession.h"
#include "RecordingRule.h"

namespace {

constexpr std::time_t kNow = 1'800'000'000;

PresentationEnd Manual(int nEar, int nBand, int nPos, int nTicks)
{
    return {nEar, nBand, TEST_FREQUENCIES[nBand], false, 1, nPos, EEnding::Stopped, nTicks};
}

PresentationEnd Auto(int nEar, int nBand, int nStep, int nPos, EEnding ending, int nTicks)
{
    return {nEar, nBand, TEST_FREQUENCIES[nBand], true, nStep, nPos, ending, nTicks};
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

TEST(RecordingRuleTest, EachWayAPresentationEndsRecordsItsResult)
{
    const Step steps[] = {
        {"manual, stopped by a press", Manual(0, 3, 50, 7), 0, 1000, Expected{-30.0, EMethod::Manual, EFlag::Ok}},
        {"upward sweep stopped at position 23", Auto(1, 0, 1, 23, EEnding::Stopped, 70), 1, 125,
         Expected{-46.2, EMethod::AutoUp, EFlag::Ok}},
        {"downward sweep stopped at position 71", Auto(1, 4, -1, 71, EEnding::Stopped, 87), 1, 2000,
         Expected{-17.4, EMethod::AutoDown, EFlag::Ok}},
        {"upward sweep that left the top by itself", Auto(0, 9, 1, 100, EEnding::AboveRange, 303), 0, 16000,
         Expected{0.0, EMethod::AutoUp, EFlag::AboveRange}},
        {"downward sweep that left the bottom by itself", Auto(0, 0, -1, 0, EEnding::BelowRange, 300), 0, 125,
         Expected{-60.0, EMethod::AutoDown, EFlag::BelowRange}},
        {"upward sweep that reached a level cap at position 75",
         Capped(Auto(1, 7, 1, 75, EEnding::AboveRange, 252), 75), 1, 8000, Expected{-15.0, EMethod::AutoUp, EFlag::AboveRange}},
        {"a wrong row pressed and corrected at once", Manual(0, 5, 40, 2), 0, 3000, std::nullopt},
        {"an upward sweep shorter than one cycle", Auto(0, 6, 1, 1, EEnding::Stopped, 0), 0, 4000, std::nullopt},
        {"exactly one cycle counts", Manual(0, 6, 10, 3), 0, 4000, Expected{-54.0, EMethod::Manual, EFlag::Ok}},
        {"a later result replaces the earlier", Auto(0, 3, 1, 61, EEnding::Stopped, 9), 0, 1000,
         Expected{-23.4, EMethod::AutoUp, EFlag::Ok}},
        {"a short press keeps the earlier result", Manual(0, 3, 90, 1), 0, 1000,
         Expected{-23.4, EMethod::AutoUp, EFlag::Ok}},
        {"top of the slider stopped by a press", Manual(1, 9, 100, 4), 1, 16000,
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
