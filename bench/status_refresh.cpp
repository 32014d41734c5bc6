// The status dialog's refresh for a server with 99 jobs, rows included, against
// reading and parsing the status file once; and the longest stall of the
// window's event loop while a read of the status file hangs for 5 s.
//
//   VARNIX_BENCH_HANG_MS   how long the hung read lasts (default 5000)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "dialogs/status_dlg.h"
#include "platform/profile.h"
#include "server/status.h"

namespace {

std::string StatusText() {
    std::ostringstream out;
    out << "[System]\r\nSystemDesc=Bench server\r\nSystemStatus=Busy\r\nDriveSpace=2048\r\n";
    out << "[JobList]\r\n";
    for (int i = 0; i < 60; ++i) out << "Job" << i << "=PC" << i % 7 << "_Job" << i << "\r\n";
    out << "[CompletedJobs]\r\n";
    for (int i = 60; i < 99; ++i) out << "Job" << i - 60 << "=PC" << i % 7 << "_Job" << i << "\r\n";
    for (int i = 0; i < 99; ++i) {
        out << "[PC" << i % 7 << "_Job" << i << "]\r\nJobID=Job" << i << "\r\nClientID=PC" << i % 7
            << "\r\nCurrentStatus=Recording disc 3 of 10\r\nTimeCreated=2026-12-15 10:00:00\r\n"
            << "TimeStarted=2026-12-15 10:05:00\r\nTimeCompleted=\r\nJobsAhead=3\r\n"
            << "DiscsAhead=12\r\nDiscsRemaining=7\r\nGoodDiscs=3\r\nBadDiscs=0\r\n";
    }
    return out.str();
}

const std::string& Root() {
    static const std::string dir = std::filesystem::temp_directory_path() / "varnix-bench-status";
    return dir;
}

std::string StatusFile() {
    static const std::string path = [] {
        std::filesystem::create_directories(Root() + "/SRV/VarnixJobsNW/Status");
        std::ofstream(Root() + "/SRV/VarnixJobsNW/Status/QZSTATUS.TXT", std::ios::binary)
            << StatusText();
        setenv("VARNIX_NETWORK_ROOT", Root().c_str(), 1);
        return varnix::StatusFilePath("\\\\SRV");
    }();
    return path;
}

// The dialog on the bench server, opened, its first read done.
std::unique_ptr<varnix::CStatusDlg> OpenDialog(const varnix::DialogServices& services,
                                               varnix::CStatusDlg::StatusReader reader = {}) {
    StatusFile();
    auto dialog = std::make_unique<varnix::CStatusDlg>(services);
    varnix::SetField(dialog->Job().Server, "\\\\SRV");
    varnix::SetField(dialog->Job().ShareFolder, "\\VarnixJobsNW\\");
    varnix::SetField(dialog->Job().ClientID, "PC1");
    if (reader) dialog->SetStatusReader(std::move(reader));
    dialog->show();
    return dialog;
}

// One tick: the read on its own thread, the result put on the rows here.
void DialogRefresh(varnix::CStatusDlg& dialog) {
    dialog.OnTimer();
    while (dialog.ReadPending()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void WaitForFirstRead(varnix::CStatusDlg& dialog) {
    while (dialog.ReadPending()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_ReadAndParseOnce(benchmark::State& state) {
    const std::string path = StatusFile();
    for (auto _ : state) benchmark::DoNotOptimize(varnix::ReadStatusSnapshot(path));
}
BENCHMARK(BM_ReadAndParseOnce);

// The core of a refresh alone: the job list and every job's status.
void BM_RefreshOf99JobsWithoutWindow(benchmark::State& state) {
    const std::string path = StatusFile();
    for (auto _ : state) {
        const varnix::StatusSnapshot status = varnix::ReadStatusSnapshot(path);
        benchmark::DoNotOptimize(varnix::ReadServerStatus(status));
        for (const std::string& id :
             varnix::ListJobNames(status, varnix::JobListFilter::AllJobs, "PC1", 99))
            benchmark::DoNotOptimize(varnix::ReadJobStatus(status, id));
    }
}
BENCHMARK(BM_RefreshOf99JobsWithoutWindow);

void BM_DialogRefreshOf99Jobs(benchmark::State& state) {
    auto dialog = OpenDialog({});
    WaitForFirstRead(*dialog);
    for (auto _ : state) DialogRefresh(*dialog);
    state.counters["rows"] = dialog->List()->topLevelItemCount();
}
BENCHMARK(BM_DialogRefreshOf99Jobs);

// The profile functions' way: the file read anew for every key.
void BM_RefreshReadingPerKey(benchmark::State& state) {
    const std::string path = StatusFile();
    for (auto _ : state) {
        for (int i = 0;; ++i) {
            const std::string id = varnix::platform::GetProfileString(
                "JobList", "Job" + std::to_string(i), "", 256, path);
            if (id.empty()) break;
            for (const char* key : {"JobID", "ClientID", "CurrentStatus", "TimeStarted",
                                    "TimeCreated", "TimeCompleted", "BadDiscs", "DiscsAhead",
                                    "DiscsRemaining", "GoodDiscs", "JobsAhead"})
                benchmark::DoNotOptimize(
                    varnix::platform::GetProfileString(id, key, "", 100, path));
        }
    }
}
BENCHMARK(BM_RefreshReadingPerKey)->Iterations(20);

template <class F>
double SecondsPer(F&& fn, int runs) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

// A status file that answers only after hangMs: a named pipe that a writer
// fills late. The read opens and reads it the blocking way, as a read from a
// share that hangs does.
double LongestStallMs(int hangMs) {
    const std::string fifo = Root() + "/hanging-status";
    std::filesystem::remove(fifo);
    if (mkfifo(fifo.c_str(), 0600) != 0) return -1;
    const std::string text = StatusText();
    auto reader = [fifo](const std::string&) {
        std::string content;
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        if (fd >= 0) {
            char buffer[65536];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                content.append(buffer, static_cast<std::size_t>(n));
            ::close(fd);
        }
        return varnix::platform::ProfileSnapshot::Parse(content);
    };
    std::thread writer([fifo, text, hangMs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(hangMs));
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        if (fd < 0) return;
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });

    // Opening starts the hanging read; the dialog's own 5 s tick comes while it
    // still hangs. Measured: the longest gap between turns of the event loop,
    // from the opening until the rows are on the screen and a second after.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer beat;
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    beat.start();
    last = clock.nsecsElapsed();
    auto dialog = OpenDialog({}, reader);
    longest = std::max(longest, clock.nsecsElapsed() - last);
    last = clock.nsecsElapsed();
    QElapsedTimer wall;
    wall.start();
    bool rows = false;
    while (wall.elapsed() < hangMs + 1000 || !rows) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        rows = dialog->List()->topLevelItemCount() == 99;
        if (wall.elapsed() > hangMs + 10000) break;
    }
    beat.stop();
    dialog.reset();
    writer.join();
    std::filesystem::remove(fifo);
    if (!rows) std::fprintf(stderr, "the rows never came\n");
    return rows ? static_cast<double>(longest) / 1e6 : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    const std::string path = StatusFile();
    const double once =
        SecondsPer([&] { benchmark::DoNotOptimize(varnix::ReadStatusSnapshot(path)); }, 2000);
    auto dialog = OpenDialog({});
    WaitForFirstRead(*dialog);
    const double refresh = SecondsPer([&] { DialogRefresh(*dialog); }, 2000);
    dialog.reset();
    std::printf("dialog refresh of 99 rows / one read and parse = %.2f (target <= 3)\n",
                refresh / once);

    const char* hang = std::getenv("VARNIX_BENCH_HANG_MS");
    const int hangMs = hang && *hang ? std::atoi(hang) : 5000;
    const double stall = LongestStallMs(hangMs);
    std::printf(
        "longest event-loop stall while the status read hangs %d ms = %.1f ms "
        "(target <= 50)\n",
        hangMs, stall);
    benchmark::Shutdown();
    return 0;
}
