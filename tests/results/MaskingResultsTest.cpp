// Masked thresholds in the session: their file column, what counts in the
// averages, and the one-sided findings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OneSidedFindings.h"
#include "ResultComparison.h"
#include "SessionCsv.h"

namespace {

constexpr std::time_t kStart = 1797416100;

ResultRecord Guided(int nEar, int nFrequency, double dLevel, EFlag flag = EFlag::Ok)
{
    return {nEar, nFrequency, dLevel, EMethod::Guided, flag, kStart + 60};
}

CResultSession MaskedSession()
{
    CResultSession session({kStart, 48000, 400, "Out"});
    session.m_guided = GuidedFigures{};
    for (const int f : {500, 1000, 2000, 4000})
        session.Record(Guided(EAR_RIGHT, f, -50.0));
    ResultRecord masked = Guided(EAR_LEFT, 500, -10.0);
    masked.bMaskingNeeded = true;
    masked.maskingDbfs = -30.0;
    ResultRecord shadow = Guided(EAR_LEFT, 1000, -5.0);
    shadow.bMaskingNeeded = true;
    ResultRecord dilemma = Guided(EAR_LEFT, 2000, -15.0, EFlag::MaskingDilemma);
    dilemma.bMaskingNeeded = true;
    dilemma.maskingDbfs = -20.0;
    for (const ResultRecord& r : {masked, shadow, dilemma, Guided(EAR_LEFT, 4000, -45.0)})
        session.Record(r);
    return session;
}

TEST(MaskingResultsTest, TheMaskingColumnComesBackAndDamagedCellsAreRefused)
{
    const std::string text = SessionToCsv(MaskedSession());
    EXPECT_NE(text.find(",ascents,responses,masking_dbfs\n"), std::string::npos);
    EXPECT_NE(text.find("left,500,-10.0,50.0,guided,ok,"), std::string::npos);
    EXPECT_NE(text.find(",-30.0\n"), std::string::npos);
    EXPECT_NE(text.find(",needed\n"), std::string::npos);
    EXPECT_NE(text.find("guided,masking_dilemma,"), std::string::npos);

    const CsvReadResult read = SessionFromCsv(text);
    ASSERT_TRUE(read.session) << read.error;
    const CResultSession& session = *read.session;
    const ResultRecord* masked = session.Find(EAR_LEFT, 500);
    ASSERT_TRUE(masked && masked->maskingDbfs);
    EXPECT_EQ(*masked->maskingDbfs, -30.0);
    EXPECT_FALSE(masked->PossibleShadow());
    EXPECT_TRUE(session.Find(EAR_LEFT, 1000)->PossibleShadow());
    EXPECT_EQ(session.Find(EAR_LEFT, 2000)->flag, EFlag::MaskingDilemma);
    EXPECT_FALSE(session.Find(EAR_LEFT, 4000)->bMaskingNeeded);
    EXPECT_FALSE(session.Find(EAR_RIGHT, 500)->bMaskingNeeded);

    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {",-30.0\n", ",-3o.0\n"}, {",needed\n", ",maybe\n"}}) {
        std::string damaged = text;
        damaged.replace(damaged.find(from), from.size(), to);
        EXPECT_FALSE(SessionFromCsv(damaged).session) << to;
    }
    // Without a row that needed masking the column is not written at all.
    CResultSession plain({kStart, 48000, 400, "Out"});
    plain.Record(Guided(EAR_RIGHT, 1000, -50.0));
    EXPECT_EQ(SessionToCsv(plain).find("masking_dbfs"), std::string::npos);
}

TEST(MaskingResultsTest, ADilemmaOrAPossibleShadowIsLeftOutOfTheAverages)
{
    const CResultSession session = MaskedSession();
    EXPECT_TRUE(FourFrequencyAverage(session, EAR_RIGHT));
    EXPECT_FALSE(FourFrequencyAverage(session, EAR_LEFT));
    CResultSession masked = session;
    for (const int f : {1000, 2000}) {
        ResultRecord r = Guided(EAR_LEFT, f, -10.0);
        r.bMaskingNeeded = true;
        r.maskingDbfs = -25.0;
        masked.Record(r);
    }
    ASSERT_TRUE(FourFrequencyAverage(masked, EAR_LEFT));
    EXPECT_DOUBLE_EQ(*FourFrequencyAverage(masked, EAR_LEFT), (50 + 50 + 50 + 15) / 4.0);
}

CResultSession WithLevels(std::time_t start, const std::vector<std::pair<int, double>>& left,
                          const std::vector<std::pair<int, double>>& right)
{
    CResultSession session({start, 48000, 400, "Out"});
    for (const auto& [f, level] : left)
        session.Record({EAR_LEFT, f, level, EMethod::Manual, EFlag::Ok, start});
    for (const auto& [f, level] : right)
        session.Record({EAR_RIGHT, f, level, EMethod::Manual, EFlag::Ok, start});
    return session;
}

TEST(OneSidedFindingsTest, AsymmetryAtTwoNeighboursOrOneFrequency)
{
    struct Row {
        const char* name;
        std::vector<std::pair<int, double>> left;
        std::optional<int> worse;
    };
    const std::vector<std::pair<int, double>> right{{500, -50}, {1000, -50}, {2000, -50}, {4000, -50}};
    for (const Row& row : std::vector<Row>{
             {"alike", {{500, -45}, {1000, -50}, {2000, -40}, {4000, -50}}, std::nullopt},
             {"20 dB at two neighbours", {{500, -50}, {1000, -30}, {2000, -30}, {4000, -50}}, EAR_LEFT},
             {"20 dB at two apart", {{500, -30}, {1000, -50}, {2000, -30}, {4000, -50}}, std::nullopt},
             {"30 dB at one", {{500, -50}, {1000, -50}, {2000, -50}, {4000, -20}}, EAR_LEFT},
             {"29.9 dB at one", {{500, -50}, {1000, -50}, {2000, -50}, {4000, -20.1}}, std::nullopt},
             {"the right worse", {{500, -50}, {1000, -80}, {2000, -50}, {4000, -50}}, EAR_RIGHT},
         })
        EXPECT_EQ(AsymmetricWorseEar(WithLevels(kStart, row.left, right)), row.worse) << row.name;
}

TEST(OneSidedFindingsTest, ASuddenDropAtThreeNeighboursAgainstARecentBaseline)
{
    const std::vector<std::pair<int, double>> normal{{1000, -50}, {2000, -50}, {3000, -50}, {4000, -50}};
    const std::vector<std::pair<int, double>> dropped{{1000, -50}, {2000, -20}, {3000, -20}, {4000, -15}};
    const std::vector<std::pair<int, double>> twoDropped{{1000, -50}, {2000, -20}, {3000, -20}, {4000, -50}};
    constexpr std::time_t kDay = 86400;
    const CResultSession now = WithLevels(kStart, dropped, normal);
    EXPECT_EQ(SuddenLossEar(now, WithLevels(kStart - 10 * kDay, normal, normal)), EAR_LEFT);
    EXPECT_EQ(SuddenLossEar(now, WithLevels(kStart - 31 * kDay, normal, normal)), std::nullopt) << "too old";
    EXPECT_EQ(SuddenLossEar(WithLevels(kStart, twoDropped, normal), WithLevels(kStart - kDay, normal, normal)),
              std::nullopt) << "two frequencies";
    EXPECT_EQ(SuddenLossEar(WithLevels(kStart, normal, dropped), WithLevels(kStart - kDay, normal, normal)),
              EAR_RIGHT);
}

} // namespace
