#pragma once
// Records every message box shown while it lives, instead of showing it.
#include <mutex>
#include <string>
#include <vector>

#include "MessageBox.h"

class CMessageBoxRecorder {
public:
    CMessageBoxRecorder();
    ~CMessageBoxRecorder();
    CMessageBoxRecorder(const CMessageBoxRecorder&) = delete;
    CMessageBoxRecorder& operator=(const CMessageBoxRecorder&) = delete;

    std::vector<std::string> Texts() const;
    // True when every box so far was of type MB_OK.
    bool AllOkOnly() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_texts;
    bool m_bAllOk = true;
};
