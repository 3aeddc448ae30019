#include "CProfileFinder.h"

#include <QMetaObject>
#include <utility>

#include "CProfilePicks.h"
#include "CProfileStore.h"

namespace {

FoundProfile Search(SoundOutputState output, const std::vector<CalibrationProfile>& profiles,
                    const CProfilePicks& picks, const ProfileKey& picked)
{
    FoundProfile found;
    found.output = std::move(output);
    const std::string& name = found.output.sName;
    const int nVolume = found.output.nVolumePercent;
    const std::optional<double> dVolumeDb = found.output.dVolumeDb;
    found.choice = ChooseProfile(profiles, name, nVolume, picked, dVolumeDb);
    // A pick is kept only for the output it belongs to.
    if (found.choice.profile && IsNamedBy(*found.choice.profile, picked))
        found.bPickNotSaved = !picks.SetPick(name, picked);
    else
        found.choice = ChooseProfile(profiles, name, nVolume, picks.PickFor(name), dVolumeDb);
    return found;
}

} // namespace

CProfileFinder::CProfileFinder(std::filesystem::path folder, std::filesystem::path picksFile,
                               std::function<void(const FoundProfile&)> onFound)
    : m_folder(std::move(folder)),
      m_picksFile(std::move(picksFile)),
      m_queryOutput(QuerySoundOutput),
      m_onFound(std::move(onFound)),
      m_bRunning(false)
{
}

CProfileFinder::~CProfileFinder()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CProfileFinder::Find(const ProfileKey& picked)
{
    if (m_bRunning) {
        // A plain search after a pick still keeps the pick.
        if (!m_nextPick || !picked.name.empty())
            m_nextPick = picked;
        return;
    }
    if (m_thread.joinable())
        m_thread.join(); // finished: its result has been delivered
    m_bRunning = true;
    m_thread = std::thread([this, picked, folder = m_folder, picks = CProfilePicks(m_picksFile),
                            query = m_queryOutput] {
        const FoundProfile found = Search(query(), CProfileStore(folder).Profiles(), picks, picked);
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
        const ProfileKey pick = *std::exchange(m_nextPick, std::nullopt);
        Find(pick);
    }
}
