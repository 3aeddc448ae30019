// The plateau method: the masked search alone against listeners whose
// threshold is a plain function of the masking, and the guided procedure's
// choice of when to mask.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "CGuidedProcedure.h"
#include "CMaskedSearch.h"

namespace {

// Drives the search with a listener who hears every tone at or above its
// threshold under the masking of the moment; gives the masking levels used.
std::vector<double> RunSearch(CMaskedSearch& search, const std::function<double(double)>& thresholdUnder)
{
    std::vector<double> maskings;
    for (int i = 0; i < 1000 && !search.IsDone(); ++i) {
        if (maskings.empty() || maskings.back() != search.MaskingLevel())
            maskings.push_back(search.MaskingLevel());
        search.Report(search.Level() >= thresholdUnder(search.MaskingLevel()));
    }
    EXPECT_TRUE(search.IsDone());
    return maskings;
}

TEST(CMaskedSearchTest, AThresholdThatStaysIsFoundOnThePlateau)
{
    // Better ear at −55, the worse ear truly at −12 (the shadow would be higher).
    CMaskedSearch search(-55.0, -12.0, 0.0, -18.0);
    const std::vector<double> maskings = RunSearch(search, [](double) { return -12.0; });
    // From 10 dB above the better ear, 5 dB steps while the threshold stays.
    EXPECT_EQ(maskings, (std::vector<double>{-45.0, -40.0, -35.0, -30.0}));
    const GuidedThreshold result = search.Result(GUIDED_EAR_LEFT, 1000);
    EXPECT_EQ(result.flag, EThresholdFlag::Ok);
    EXPECT_EQ(result.dLevelDbfs, -12.0);
    EXPECT_TRUE(result.bMaskingNeeded);
    EXPECT_EQ(result.dMaskingDbfs, -30.0);
    EXPECT_EQ(result.nEar, GUIDED_EAR_LEFT);
    EXPECT_EQ(result.nFrequency, 1000);
}

TEST(CMaskedSearchTest, AShadowRisesWithTheNoiseUntilThePlateau)
{
    // Under-masked at first: the tone crosses to the better ear (−60) 40 dB
    // down until the noise there lifts it to the worse ear's own −5.
    CMaskedSearch search(-60.0, -20.0, 0.0, -18.0);
    const std::vector<double> maskings = RunSearch(search, [](double m) { return std::min(-5.0, m + 40.0); });
    // 10 dB while the threshold followed the noise, then 5 dB steps; the
    // plateau's threshold is the one found with the most masking.
    EXPECT_EQ(maskings, (std::vector<double>{-50.0, -40.0, -35.0, -30.0}));
    const GuidedThreshold result = search.Result(GUIDED_EAR_LEFT, 1000);
    EXPECT_EQ(result.flag, EThresholdFlag::Ok);
    EXPECT_EQ(result.dLevelDbfs, -5.0);
    EXPECT_EQ(result.dMaskingDbfs, -30.0);
}

TEST(CMaskedSearchTest, EndsAboveRangeOrInADilemmaWhenTheThresholdFollowsTheNoise)
{
    struct Row {
        const char* name;
        double dMaxMasking;
        double dShadowAbove; // the threshold is the masking plus this
        EThresholdFlag flag;
    };
    for (const Row row : {
             Row{"the shadow reaches the top", -18.0, 45.0, EThresholdFlag::AboveRange},
             Row{"the masking may go no higher", -40.0, 30.0, EThresholdFlag::MaskingDilemma},
             Row{"past the plateau's limit", -18.0, 8.0, EThresholdFlag::MaskingDilemma},
         }) {
        CMaskedSearch search(-60.0, -60.0 + row.dShadowAbove, 0.0, row.dMaxMasking);
        RunSearch(search, [&](double m) { return m + row.dShadowAbove; });
        const GuidedThreshold result = search.Result(GUIDED_EAR_LEFT, 1000);
        EXPECT_EQ(result.flag, row.flag) << row.name;
        EXPECT_TRUE(result.dMaskingDbfs) << row.name;
        EXPECT_LE(*result.dMaskingDbfs, row.dMaxMasking) << row.name;
    }
}

GuidedPlan ScreeningPlan(EEarphoneType earphone)
{
    GuidedPlan plan;
    plan.frequencies = FrequenciesOf(EFrequencySet::Screening);
    plan.earphone = earphone;
    return plan;
}

// Right ear first at −55 everywhere; the left at the level given. A
// listener without cross-hearing: only the masked items' noise tells them.
std::vector<GuidedPresentation> RunScreening(CGuidedProcedure& procedure, double dLeftDbfs)
{
    std::vector<GuidedPresentation> presentations;
    std::int64_t nNow = 0;
    while (!procedure.IsFinished()) {
        const auto p = procedure.Next(nNow);
        if (!p) {
            EXPECT_TRUE(procedure.IsFinished()) << "no presentation";
            break;
        }
        presentations.push_back(*p);
        procedure.Started(p->nStartFrame);
        const double dThreshold = p->nEar == GUIDED_EAR_RIGHT ? -55.0 : dLeftDbfs;
        if (!p->bCatch && p->dLevelDbfs >= dThreshold)
            procedure.Press(p->nStartFrame + 10000);
        nNow = p->nStartFrame + p->nLengthFrames + 44100;
    }
    return presentations;
}

TEST(GuidedMaskingTest, TheWorseEarIsSearchedAgainWithNoiseWhenTheEarsDifferEnough)
{
    struct Row {
        double dLeftDbfs;
        EEarphoneType earphone;
        bool bMasked;
    };
    for (const Row row : {Row{-10.0, EEarphoneType::Circumaural, true}, Row{-20.0, EEarphoneType::Circumaural, false},
             Row{-10.0, EEarphoneType::Insert, false}, Row{-0.0, EEarphoneType::Insert, true}}) {
        SCOPED_TRACE(row.dLeftDbfs);
        CGuidedProcedure procedure(ScreeningPlan(row.earphone), 5);
        const std::vector<GuidedPresentation> presentations = RunScreening(procedure, row.dLeftDbfs);
        int nMasked = 0;
        for (const GuidedPresentation& p : presentations) {
            if (!p.dMaskingDbfs)
                continue;
            ++nMasked;
            EXPECT_EQ(p.nEar, GUIDED_EAR_LEFT);
            EXPECT_GE(*p.dMaskingDbfs, -45.0);
        }
        EXPECT_EQ(nMasked > 0, row.bMasked);
        ASSERT_EQ(procedure.Thresholds().size(), 4u);
        for (const GuidedThreshold& t : procedure.Thresholds()) {
            const bool bLeft = t.nEar == GUIDED_EAR_LEFT;
            EXPECT_EQ(t.bMaskingNeeded, bLeft && row.bMasked);
            EXPECT_EQ(t.dMaskingDbfs.has_value(), bLeft && row.bMasked);
            // The left's masked threshold replaces the one found without noise.
            EXPECT_EQ(t.dLevelDbfs, bLeft ? std::min(row.dLeftDbfs, 0.0) : -55.0);
        }
    }
}

TEST(GuidedMaskingTest, AStopDuringTheMaskedSearchLeavesThePossibleShadow)
{
    CGuidedProcedure procedure(ScreeningPlan(EEarphoneType::Circumaural), 5);
    std::int64_t nNow = 0;
    while (const auto p = procedure.Next(nNow)) {
        if (p->dMaskingDbfs)
            break;
        procedure.Started(p->nStartFrame);
        if (!p->bCatch && p->dLevelDbfs >= (p->nEar == GUIDED_EAR_RIGHT ? -55.0 : -10.0))
            procedure.Press(p->nStartFrame + 10000);
        nNow = p->nStartFrame + p->nLengthFrames + 44100;
    }
    ASSERT_NE(procedure.CurrentItem(), nullptr);
    EXPECT_TRUE(procedure.CurrentItem()->bMasked);
    const GuidedThreshold& left = procedure.Thresholds().back();
    EXPECT_EQ(left.nEar, GUIDED_EAR_LEFT);
    EXPECT_TRUE(left.bMaskingNeeded);
    EXPECT_FALSE(left.dMaskingDbfs);
}

// A no to the loud-tone question lowers the caps mid-search: the masking
// keeps to them too, and with no room left to rise the search ends in a dilemma.
TEST(CMaskedSearchTest, LoweredCapsHoldForTheMaskingToo)
{
    CMaskedSearch search(-55.0, -12.0, 0.0, -18.0);
    search.LowerMax(-5.0, -42.0);
    std::vector<double> maskings = RunSearch(search, [](double) { return -12.0; });
    EXPECT_EQ(maskings, (std::vector<double>{-45.0, -42.0}));
    EXPECT_EQ(search.Result(GUIDED_EAR_LEFT, 1000).flag, EThresholdFlag::MaskingDilemma);

    CMaskedSearch capped(-55.0, -12.0, 0.0, -18.0);
    capped.LowerMax(-20.0, -18.0);
    RunSearch(capped, [](double) { return -12.0; });
    EXPECT_EQ(capped.Result(GUIDED_EAR_LEFT, 1000).flag, EThresholdFlag::AboveRange);
    EXPECT_EQ(capped.Result(GUIDED_EAR_LEFT, 1000).dLevelDbfs, -20.0);
}

} // namespace
