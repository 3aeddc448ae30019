// How long results work holds up the window thread: the results window is
// opened over a history holding two large files and many sessions, results are
// recorded and saved, the history re-read and new sessions begun, while a 1 ms
// timer on the window thread measures every gap between its ticks.
//     history_block [large file MB] [sessions]
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CResultsDlg.h"
#include "CResultsKeeper.h"
#include "SessionCsv.h"

namespace {

// Gaps between ticks of a 1 ms timer on the window thread.
class CHeartbeat {
public:
    CHeartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_gaps.push_back(static_cast<double>(m_clock.nsecsElapsed()) / 1e6);
            const double dCpu = ThreadCpuMs();
            m_cpu.push_back(dCpu - m_dLastCpu);
            m_dLastCpu = dCpu;
            m_clock.restart();
        });
        m_clock.start();
        m_dLastCpu = ThreadCpuMs();
        m_timer.start();
    }
    static double Longest(const std::vector<double>& values)
    {
        return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
    }
    static double Percentile(std::vector<double> sorted, double dFraction)
    {
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0.0 : sorted[static_cast<std::size_t>(dFraction * static_cast<double>(sorted.size() - 1))];
    }
    std::size_t Count() const { return m_gaps.size(); }
    void Print() const
    {
        std::printf("window thread, %zu ticks of a 1 ms timer:\n", Count());
        std::printf("  gap between ticks: longest %.1f ms, 99th percentile %.1f ms\n", Longest(m_gaps),
                    Percentile(m_gaps, 0.99));
        std::printf("  its own CPU time within a gap: longest %.1f ms, 99th percentile %.1f ms\n", Longest(m_cpu),
                    Percentile(m_cpu, 0.99));
    }

private:
    static double ThreadCpuMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    std::vector<double> m_gaps;
    // The window thread's own CPU time in each gap: on a loaded machine a long
    // gap can be another process's turn, and only this part is the thread's work.
    std::vector<double> m_cpu;
    double m_dLastCpu = 0.0;
};

void RunEventsWhile(const std::function<bool()>& busy, int nMaxMs)
{
    QElapsedTimer clock;
    clock.start();
    while (busy() && clock.elapsed() < nMaxMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void FillHistory(const std::filesystem::path& folder, std::uintmax_t nLargeBytes, int nSessions)
{
    std::filesystem::create_directories(folder);
    for (const char* name : {"large-1.csv", "large-2.csv"}) {
        std::ofstream(folder / name) << "# a large file\n";
        std::filesystem::resize_file(folder / name, nLargeBytes);
    }
    for (int n = 0; n < nSessions; ++n) {
        CResultSession session({1797416100 + n * 86400L, 44100, 500, "Headphones"});
        for (int nBand = 0; nBand < 10; ++nBand) {
            session.Record({EAR_LEFT, TEST_FREQUENCIES[nBand], -30.0, EMethod::Manual, EFlag::Ok, 1797416160});
            session.Record({EAR_RIGHT, TEST_FREQUENCIES[nBand], -31.2, EMethod::AutoUp, EFlag::Ok, 1797416160});
        }
        // Appended: GCC 12's optimiser warns falsely about "s" + std::string.
        std::string name = "s";
        name += std::to_string(n);
        name += ".csv";
        std::ofstream(folder / name) << SessionToCsv(session);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const std::uintmax_t nLargeMb = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200;
    const int nSessions = argc > 2 ? std::atoi(argv[2]) : 200;
    char pattern[] = "/tmp/velmora-history-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::filesystem::path folder = std::filesystem::path(pattern) / "results";
    FillHistory(folder, nLargeMb * 1024 * 1024, nSessions);

    std::printf("history: 2 files of %ju MB and %d sessions\n", nLargeMb, nSessions);
    {
        CResultsKeeper keeper(44100, 500, folder);
        CResultsDlg dlg(&keeper, [] { return 500; });
        CHeartbeat heartbeat;
        QElapsedTimer clock;
        clock.start();
        dlg.show();
        RunEventsWhile([&] { return dlg.IsReadingHistory(); }, 60000);
        std::printf("window shown to history listed: %.1f ms\n", static_cast<double>(clock.nsecsElapsed()) / 1e6);
        for (int n = 0; n < 40; ++n) {
            keeper.RestoreResult({n % 2, TEST_FREQUENCIES[n % 10], -0.6 * n, EMethod::Manual, EFlag::Ok, 1797416160});
            if (n % 10 == 9)
                keeper.NewSession(500);
            dlg.RefreshHistory();
            RunEventsWhile([] { return true; }, 50);
        }
        RunEventsWhile([&] { return keeper.IsBusy() || dlg.IsReadingHistory(); }, 60000);
        heartbeat.Print();
    }
    std::filesystem::remove_all(pattern);
    return 0;
}
