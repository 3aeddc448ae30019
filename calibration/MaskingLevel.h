#pragma once
// The masking noise's level in effective masking (dB EM: noise of x dB EM
// just masks a tone of x dB HL in that ear), and the dBFS that plays it.
// ISO 389-4 gives the noise's reference level as the tone's RETSPL plus a
// correction for a one-third-octave band: 4 dB up to 500 Hz, 6 dB from 1 to
// 3 kHz, 5 dB at 4, 6 and 8 kHz; above 8 kHz, where it gives none, the 8 kHz
// value. So with a profile dBFS = EM − offset + correction; without one, EM
// is relative like every level (dBFS + correction).
#include "SessionProfile.h"

// A band noise's peaks stand about 12 dB above a sine of the same power:
// below this the noise never clips.
constexpr double NOISE_CEILING_DBFS = -12.0;

double MaskingCorrectionDb(int nFrequency);
double NoiseDbfsForEm(const SessionProfile* profile, int nFrequency, double dEm);
double EmForNoiseDbfs(const SessionProfile* profile, int nFrequency, double dNoiseDbfs);
// The most effective masking the output may play: the level cap a tone has
// at the frequency, and the noise's ceiling.
double MaxEm(const SessionProfile* profile, int nFrequency);
