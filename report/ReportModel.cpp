#include "ReportModel.h"

#include <algorithm>

bool ChartPoint::Has(EReportMark mark) const
{
    return std::find(marks.begin(), marks.end(), mark) != marks.end();
}

bool ChartPoint::IsDoubtful() const
{
    return Has(EReportMark::MaskingDilemma) || Has(EReportMark::PossibleShadow) || Has(EReportMark::Unreliable);
}

bool ChartPoint::IsThreshold() const
{
    return !Has(EReportMark::AboveRange) && !Has(EReportMark::BelowRange) && !IsDoubtful();
}
