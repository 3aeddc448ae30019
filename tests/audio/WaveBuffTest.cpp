// The ring's memory: a private heap whose creation or blocks can be refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CMessageBoxRecorder.h"
#include "CScopedWaveOutBackend.h"
#include "CTestWindow.h"
#include "CVirtualWaveOut.h"
#include "CWaveBuff.h"
#include "CWaveOut2.h"

namespace {

const std::string kAllocFailed = "バッファの確保に失敗しました。";

class WaveBuffTest : public ::testing::Test {
protected:
    void TearDown() override { CPrivateHeap::SetFaultHook(nullptr); }

    // Fails the listed requests (0 = the heap, n = its n-th block) and counts them all.
    void Refuse(std::vector<int> requests)
    {
        CPrivateHeap::SetFaultHook([this, requests](int nRequest) {
            ++m_nRequests;
            return std::find(requests.begin(), requests.end(), nRequest) != requests.end();
        });
    }

    int m_nRequests = 0;
    CMessageBoxRecorder m_boxes;
};

TEST_F(WaveBuffTest, AllocatesZeroedDisjointSlots)
{
    CWaveBuff buff(32768, 4);
    ASSERT_TRUE(buff.m_bAllocated);
    std::vector<std::pair<const BYTE*, const BYTE*>> spans;
    for (int i = 0; i < 4; ++i) {
        const auto* pHeader = reinterpret_cast<const BYTE*>(buff.m_ppHeader[i]);
        const BYTE* pData = buff.m_ppData[i];
        EXPECT_TRUE(std::all_of(pHeader, pHeader + sizeof(WAVEHDR), [](BYTE b) { return b == 0; }));
        EXPECT_TRUE(std::all_of(pData, pData + 32768, [](BYTE b) { return b == 0; }));
        spans.emplace_back(pHeader, pHeader + sizeof(WAVEHDR));
        spans.emplace_back(pData, pData + 32768);
    }
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i)
        EXPECT_LE(spans[i - 1].second, spans[i].first);

    std::fill_n(buff.m_ppData[2], 32768, BYTE{0x55});
    buff.Clear();
    EXPECT_TRUE(std::all_of(buff.m_ppData[2], buff.m_ppData[2] + 32768, [](BYTE b) { return b == 0; }));
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(WaveBuffTest, HeapThatCannotBeMadeLeavesNoBuffersAndSaysNothing)
{
    Refuse({0});
    CVirtualWaveOut card;
    CScopedWaveOutBackend use(card);
    CTestWindow window;
    CWaveOut2 device(nullptr, WAVE_MAPPER, 32768, 4);
    EXPECT_FALSE(device.m_pBuff->m_bAllocated);
    EXPECT_EQ(m_nRequests, 1);

    // Clear and Reset must not touch the missing buffers.
    device.m_pBuff->Clear();
    device.Reset();
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_EQ(card.TotalCalls(), 0);
}

TEST_F(WaveBuffTest, SlotThatCannotBeHadStillTriesEverySlotAndSaysSoOnce)
{
    Refuse({3}); // slot 1's header
    CWaveBuff buff(32768, 4);
    EXPECT_FALSE(buff.m_bAllocated);
    EXPECT_EQ(m_nRequests, 1 + 2 * 4);
    EXPECT_EQ(buff.m_ppHeader[1], nullptr);
    EXPECT_NE(buff.m_ppData[1], nullptr);
    EXPECT_NE(buff.m_ppHeader[3], nullptr);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{kAllocFailed});
}

TEST_F(WaveBuffTest, QueueBuffersWithoutBuffersFailsSilentlyWithoutPausing)
{
    Refuse({2});
    CVirtualWaveOut card;
    CScopedWaveOutBackend use(card);
    CTestWindow window;
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    CWaveOut2 device(&format, WAVE_MAPPER, 32768, 4);
    ASSERT_TRUE(device.Open(&window));

    EXPECT_FALSE(device.QueueBuffers());
    EXPECT_EQ(card.CallCount(CVirtualWaveOut::ECall::Pause), 0);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{kAllocFailed});
    EXPECT_TRUE(device.Close());
}

TEST_F(WaveBuffTest, NoSlotsIsASuccessOnceTheHeapExists)
{
    CWaveBuff buff(32768, 0);
    EXPECT_TRUE(buff.m_bAllocated);
    buff.Clear();
    EXPECT_TRUE(m_boxes.Texts().empty());
}

} // namespace
