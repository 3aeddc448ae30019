#include "RoomTexts.h"

QString RoomVerdictText(const RoomJudgement& judgement)
{
    const bool bCalibrated = !judgement.validFromDbHl.empty();
    switch (judgement.verdict) {
    case ERoomVerdict::Quiet:
        return QStringLiteral("静か: このまま測定できます。");
    case ERoomVerdict::SomewhatNoisy:
        return bCalibrated ? QStringLiteral("やや騒がしい: 小さな音が騒音に隠れることがあります。窓を閉め、"
                                            "換気扇やエアコンを止めると、より正確に測れます。")
                           : QStringLiteral("やや騒がしい: 騒音の大きさが変わっています。窓を閉め、テレビや"
                                            "換気扇を止めてください。測定中に大きな音がした回答は数えずにやり直します。");
    case ERoomVerdict::Noisy:
        return QStringLiteral("騒がしい: このままでは小さな音が騒音に隠れます。窓を閉め、換気扇やエアコンを"
                              "止めるか、静かな時間にあらためて測定してください。");
    case ERoomVerdict::Unjudged:
        break;
    }
    return QStringLiteral("マイクが校正されていないため、騒音の大きさは判定できません。測定中は騒音の変化を"
                          "見張り、大きな音がしたときの回答は数えずにやり直します。");
}

QString ValidFromText(const RoomJudgement& judgement)
{
    if (judgement.validFromDbHl.empty())
        return {};
    QStringList parts;
    for (const auto& [nFrequency, dDbHl] : judgement.validFromDbHl)
        parts << QStringLiteral("%1 Hz %2").arg(nFrequency).arg(dDbHl, 0, 'f', 0);
    return QStringLiteral("この部屋で正しく測れる下限 (dB HL): ") + parts.join(QStringLiteral("、"));
}
