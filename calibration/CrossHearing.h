#pragma once
// When a tone in the worse ear may have been heard by the better one: the
// rule of the British Society of Audiology's recommended procedure (Pure-tone
// air-conduction and bone-conduction threshold audiometry with and without
// masking, 2018): mask when the ears' air-conduction thresholds differ by
// 40 dB or more with supra-aural or circumaural earphones, by 55 dB or more
// with insert earphones. These are the smallest interaural attenuations
// measured, less a margin of safety.
#include "EarphoneType.h"

double CrossHearingLimitDb(EEarphoneType earphone);
bool NeedsMasking(double dWorseDb, double dBetterDb, EEarphoneType earphone);
