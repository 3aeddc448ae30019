#pragma once
// The kind of earphone a calibration profile was made for: it decides how
// much of a tone crosses the head to the other ear.
enum class EEarphoneType { Circumaural, SupraAural, Insert };
