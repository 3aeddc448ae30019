#pragma once
// The most ambient noise, per octave band, under which a tone at 0 dB HL is
// masked by 2 dB at most: ANSI S3.1-1999 (R2018), Table 1, ears covered,
// supra-aural earphones, for the test range 125–8000 Hz. The program tests
// down to 125 Hz, so the strictest range applies; the circumaural earphones it
// is calibrated for shut out more noise, so the limits err on the safe side.
// No limit exists above 8 kHz.
#include <optional>

std::optional<double> AmbientLimitDbSpl(int nBandCentre);
