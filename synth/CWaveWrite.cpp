#include "CWaveWrite.h"

CWaveWrite::~CWaveWrite() = default;
