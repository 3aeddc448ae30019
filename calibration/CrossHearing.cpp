#include "CrossHearing.h"

double CrossHearingLimitDb(EEarphoneType earphone)
{
    return earphone == EEarphoneType::Insert ? 55.0 : 40.0;
}

bool NeedsMasking(double dWorseDb, double dBetterDb, EEarphoneType earphone)
{
    return dWorseDb - dBetterDb >= CrossHearingLimitDb(earphone);
}
