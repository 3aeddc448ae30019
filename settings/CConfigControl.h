#pragma once
// Binds a SetupData record to its settings file: loads it on construction and
// saves it on destruction. Window thread only; the message boxes block it.
#include "SetupData.h"
#include "Types.h"

class CConfigControl {
public:
    // The record is first filled with the defaults, then overlaid with the file,
    // so a short file leaves defaults rather than garbage in the fields it lacks.
    // A path longer than m_szPath counts as a file that cannot be opened. Each
    // loaded field that the settings dialog and the direction box could not
    // have written takes its default, so the file is rewritten valid at exit.
    CConfigControl(const char* path, SetupData* pData, const SetupData* pDefault);
    virtual ~CConfigControl();

    // The file holds the record little-endian, whatever the host's byte order.
    BOOL Load(const char* path, SetupData* pData, int nSize);
    // Writes a temporary file beside the target and renames it over the target,
    // so an interrupted save never leaves a half-written file behind. Links are
    // followed and the old file's mode is kept; a target that exists and is not
    // a regular file this user may write is reported and left alone.
    BOOL Save(const char* path, const SetupData* pData, int nSize);

    char m_szPath[MAX_PATH];
    SetupData* m_pData;
    int m_nSize;
};
