#include "CMessageBoxRecorder.h"

CMessageBoxRecorder::CMessageBoxRecorder()
{
    SetMessageBoxPresenter([this](const std::string& text, UINT type) {
        std::lock_guard lock(m_mutex);
        m_texts.push_back(text);
        m_bAllOk = m_bAllOk && type == MB_OK;
    });
}

CMessageBoxRecorder::~CMessageBoxRecorder()
{
    SetMessageBoxPresenter(nullptr);
}

std::vector<std::string> CMessageBoxRecorder::Texts() const
{
    std::lock_guard lock(m_mutex);
    return m_texts;
}

bool CMessageBoxRecorder::AllOkOnly() const
{
    std::lock_guard lock(m_mutex);
    return m_bAllOk;
}
