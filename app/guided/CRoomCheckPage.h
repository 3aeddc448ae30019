#pragma once
// The room check before the ear check: ten seconds of listening, the bands as
// bars (against their limits with a calibrated microphone), and the verdict
// with what to do. Window thread; it only reads the microphone's history.
#include <QWidget>
#include <cstdint>
#include <optional>

#include "CalibrationProfile.h"
#include "RoomBands.h"
#include "RoomJudgement.h"

class CMicrophone;
class CRoomBars;
class QLabel;
class QPushButton;

class CRoomCheckPage : public QWidget {
public:
    explicit CRoomCheckPage(QWidget* parent = nullptr);

    // A fresh ten seconds; calibration: the profile's microphone, if it has one,
    // used when it is the source listened to.
    void Begin(CMicrophone* pMicrophone, std::optional<MicrophoneCalibration> calibration);
    // On every tick while the page is shown.
    void Tick();
    // The room's levels once the ten seconds are over, and the rate they were heard at.
    const std::optional<BandLevels>& Baseline() const { return m_baseline; }
    int BaselineRate() const { return m_nRate; }
    // dB SPL = dBFS + offset, when the microphone listened to is calibrated.
    std::optional<double> MicOffsetDb() const { return m_dMicOffsetDb; }

    CRoomBars* m_pBars;
    QLabel* m_pStatus;
    QPushButton* m_pAgain;
    QPushButton* m_pNext;

private:
    void ShowBars(const BandLevels& levels);
    void Conclude(const BandLevels& levels, std::int64_t nNowNs);
    void ShowNoMicrophone(const QString& text);

    CMicrophone* m_pMicrophone = nullptr;
    std::optional<MicrophoneCalibration> m_calibration;
    std::optional<double> m_dMicOffsetDb;
    std::optional<std::int64_t> m_nFromNs; // listening since
    std::int64_t m_nShownNs = 0;
    std::optional<BandLevels> m_baseline;
    int m_nRate = 0;
};
