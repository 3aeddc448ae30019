// The masked symbols on the audiogram, and the masking and one-sided lines
// that the results window and the PDF show.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "CAudiogramPainter.h"
#include "CMaskingSummary.h"
#include "CResultSession.h"

namespace {

ResultRecord Masked(int nEar, int nFrequency, double dLevel, double dMasking)
{
    ResultRecord record{nEar, nFrequency, dLevel, EMethod::Guided, EFlag::Ok, 0};
    record.bMaskingNeeded = true;
    record.maskingDbfs = dMasking;
    return record;
}

bool IsColour(const QImage& image, QPointF point, const QColor& colour)
{
    const QColor c = image.pixelColor(qRound(point.x()), qRound(point.y()));
    return std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
               std::abs(c.blue() - colour.blue()) < 120;
}

TEST(MaskingSummaryTest, MaskedThresholdsAreATriangleOnTheRightAndASquareOnTheLeft)
{
    CResultSession session({0, 44100, 500, "out"});
    session.Record(Masked(EAR_RIGHT, 1000, -30.0, -40.0));
    session.Record(Masked(EAR_LEFT, 4000, -30.0, -40.0));
    QImage image(1200, 700, QImage::Format_RGB32);
    const CAudiogramPainter painter(QRectF(0, 0, image.width(), image.height()));
    {
        QPainter p(&image);
        painter.Paint(p, session, nullptr);
    }
    const double r = painter.m_dSymbolRadius * 1.1;
    const QPointF right = painter.PointOf(1000, 30.0);
    const QPointF left = painter.PointOf(4000, 30.0);
    // Filled white inside, unlike the cross; the edges where a ring has none.
    EXPECT_TRUE(IsColour(image, right, Qt::white));
    EXPECT_TRUE(IsColour(image, right + QPointF(0.0, 0.7 * r), CAudiogramPainter::RIGHT_COLOR));
    EXPECT_TRUE(IsColour(image, left, Qt::white));
    EXPECT_TRUE(IsColour(image, left + QPointF(0.85 * r, 0.0), CAudiogramPainter::LEFT_COLOR));
}

TEST(MaskingSummaryTest, LinesNameTheMaskingThePossibleShadowsAndTheDilemmas)
{
    CResultSession session({0, 44100, 500, "out"});
    session.Record(Masked(EAR_LEFT, 1000, -10.0, -35.0));
    ResultRecord shadow{EAR_LEFT, 2000, -5.0, EMethod::Guided, EFlag::Ok, 0};
    shadow.bMaskingNeeded = true;
    session.Record(shadow);
    ResultRecord dilemma = Masked(EAR_RIGHT, 4000, -5.0, -20.0);
    dilemma.flag = EFlag::MaskingDilemma;
    session.Record(dilemma);
    const QStringList relative = CMaskingSummary::Lines(session);
    ASSERT_EQ(relative.size(), 3);
    EXPECT_EQ(relative[0], QStringLiteral("マスキング（反対側の耳に雑音）: 左耳 1000 Hz 25.0 dB (相対)"));
    EXPECT_TRUE(relative[1].startsWith(QStringLiteral("陰影の可能性: 左耳 2000 Hz（")));
    EXPECT_TRUE(relative[2].startsWith(QStringLiteral("マスキングのジレンマ: 右耳 4000 Hz（")));

    session.m_info.profile = SessionProfile{"A", "spl", "2026-12-20T10:15:00+09:00", {{1000, 100.0}}};
    EXPECT_EQ(CMaskingSummary::Lines(session)[0], QStringLiteral("マスキング（反対側の耳に雑音）: 左耳 1000 Hz 65.0 dB EM"));
    EXPECT_TRUE(CMaskingSummary::Lines(CResultSession({0, 44100, 500, "out"})).isEmpty());
}

TEST(MaskingSummaryTest, AdviceForASuddenDropComesBeforeTheAsymmetryAndSaysItIsNoDiagnosis)
{
    CResultSession baseline({1797416100 - 86400, 44100, 500, "out"});
    CResultSession current({1797416100, 44100, 500, "out"});
    for (const int f : {1000, 2000, 3000, 4000}) {
        baseline.Record({EAR_RIGHT, f, -50.0, EMethod::Manual, EFlag::Ok, 0});
        baseline.Record({EAR_LEFT, f, -50.0, EMethod::Manual, EFlag::Ok, 0});
        current.Record({EAR_RIGHT, f, f == 1000 ? -50.0 : -15.0, EMethod::Manual, EFlag::Ok, 0});
        current.Record({EAR_LEFT, f, -50.0, EMethod::Manual, EFlag::Ok, 0});
    }
    const QStringList advice = CMaskingSummary::Advice(current, &baseline);
    ASSERT_EQ(advice.size(), 2);
    EXPECT_TRUE(advice[0].startsWith(QStringLiteral("突発性難聴の可能性: 右耳")));
    EXPECT_TRUE(advice[1].startsWith(QStringLiteral("左右差: 右耳")));
    for (const QString& line : advice)
        EXPECT_TRUE(line.endsWith(QStringLiteral("（自己チェックの目安であり、診断ではありません）")));
    EXPECT_EQ(CMaskingSummary::Advice(current, nullptr).size(), 1);
    EXPECT_TRUE(CMaskingSummary::Advice(baseline, &baseline).isEmpty());
}

} // namespace
