#pragma once
// The masking noise's band at each test frequency: centred on it, as wide as
// the ear's critical band there (Zwicker & Terhardt 1980, the widths quoted
// for narrow-band audiometric noise: 125 Hz 100, 250 Hz 100, 500 Hz 115,
// 1 kHz 160, 2 kHz 300, 3 kHz 470, 4 kHz 700, 6 kHz 1100, 8 kHz 1600 Hz).
// Above 8 kHz the band grows in proportion to the frequency.

struct MaskingBand {
    double dLowHz;
    double dHighHz;
};

double MaskingBandwidth(double dCentreHz);
MaskingBand MaskingBandAround(double dCentreHz);
