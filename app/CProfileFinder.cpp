#include "CProfileFinder.h"

#include <QMetaObject>
#include <utility>

#include "CProfileStore.h"

CProfileFinder::CProfileFinder(std::filesystem::path folder, std::function<void(const FoundProfile&)> onFound)
    : m_folder(std::move(folder)), m_onFound(std::move(onFound)), m_bRunning(false)
{
}

CProfileFinder::~CProfileFinder()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CProfileFinder::Find(const std::string& pickedName)
{
    if (m_bRunning) {
        m_nextPick = pickedName;
        return;
    }
    if (m_thread.joinable())
        m_thread.join(); // finished: its result has been delivered
    m_bRunning = true;
    m_thread = std::thread([this, pickedName, folder = m_folder] {
        FoundProfile found{QuerySoundOutput(), {}};
        const std::vector<CalibrationProfile> profiles = CProfileStore(folder).Profiles();
        found.choice = ChooseProfile(profiles, found.output.sName, found.output.nVolumePercent, pickedName);
        // Queued to the receiver: dropped unread if the finder is gone by then.
        QMetaObject::invokeMethod(&m_receiver, [this, found] { Delivered(found); }, Qt::QueuedConnection);
    });
}

void CProfileFinder::Delivered(const FoundProfile& found)
{
    m_bRunning = false;
    if (m_onFound)
        m_onFound(found);
    if (m_nextPick) {
        const std::string pick = *std::exchange(m_nextPick, std::nullopt);
        Find(pick);
    }
}
