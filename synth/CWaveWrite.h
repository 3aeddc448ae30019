#pragma once
// A member of the engine with no state and no operations of its own.
class CWaveWrite {
public:
    virtual ~CWaveWrite();
};
