// Reading the status file of a server listing 100,000 jobs (about 26 MB): one
// read as a refresh of the status dialog makes it (the file indexed, the
// server's state, the first 99 jobs) against grep counting its sections, the
// peak memory of that read against the file's size, and the submission's
// look for the last of the 100,000 identifiers. Also the bytes a job
// costs in the file the test server writes, and the online test on such a
// file whose server has stopped (five looks) against one read.
//
//   VARNIX_BENCH_STATUS_JOBS   jobs in the file (default 100000)
#include "tests/core/big_status.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/versus.h"
#include "platform/clock.h"
#include "server/status.h"
#include "testserver/status_writer.h"

namespace {

using varnix::bench::Milliseconds;
using Clock = std::chrono::steady_clock;

const std::string& Root() {
    static const std::string dir = std::filesystem::temp_directory_path() /
                                   ("varnix-bench-big-status-" + std::to_string(getpid()));
    return dir;
}

// \\SRV is busy, \\OFF has stopped and written "Offline".
std::string LocalFile(const std::string& server = "SRV") {
    return Root() + "/" + server + "/VarnixJobsNW/Status/QZSTATUS.TXT";
}

int Jobs() {
    return static_cast<int>(varnix::bench::EnvNumber("VARNIX_BENCH_STATUS_JOBS", 100000));
}

// Written by a child, so that this process never holds the text and its peak
// memory is that of the read alone.
void WriteStatusFile(const std::string& server, const char* systemStatus) {
    const pid_t child = fork();
    if (child == 0) {
        std::string text = varnix::test::BigStatusText(100, Jobs() - 100);
        const std::string from = "SystemStatus=Busy",
                          to = std::string("SystemStatus=") + systemStatus;
        text.replace(text.find(from), from.size(), to);
        std::filesystem::create_directories(std::filesystem::path(LocalFile(server)).parent_path());
        std::ofstream(LocalFile(server), std::ios::binary) << text;
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

// A refresh's worth of reading: the whole file once, then what a refresh asks.
std::size_t ReadLikeARefresh(const std::string& path) {
    const varnix::StatusSnapshot status = varnix::ReadStatusSnapshot(path);
    benchmark::DoNotOptimize(varnix::ReadServerStatus(status));
    std::size_t rows = 0;
    for (const std::string& id :
         varnix::ListJobNames(status, varnix::JobListFilter::AllJobs, "", 99)) {
        benchmark::DoNotOptimize(varnix::ReadJobStatus(status, id));
        ++rows;
    }
    return rows;
}

void BM_LastJobIdInUse(benchmark::State& state) {
    const varnix::StatusSnapshot status =
        varnix::ReadStatusSnapshot(varnix::StatusFilePath("\\\\SRV"));
    const std::string last = "PC7_Job" + std::to_string(Jobs() - 1);
    for (auto _ : state)
        if (!varnix::JobIdInUse(status, last)) state.SkipWithError("the last job is not listed");
}
BENCHMARK(BM_LastJobIdInUse)->Iterations(10)->Unit(benchmark::kMillisecond);

double GrepSectionsMs() {
    const auto start = Clock::now();
    const std::string command =
        "grep -c '^\\[' " + varnix::bench::Quote(LocalFile()) + " >/dev/null";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "grep failed\n");
    return Milliseconds(Clock::now() - start);
}

struct NoSleep : varnix::platform::Clock {
    void SleepMs(int) override {}
};

varnix::bench::Versus readVersusGrep, onlineVersusRead;

void BM_ReadOfBigStatusFile(benchmark::State& state) {
    const std::string path = varnix::StatusFilePath("\\\\SRV");
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(ReadLikeARefresh(path));
        readVersusGrep.Round(state, Milliseconds(Clock::now() - start), GrepSectionsMs());
    }
    readVersusGrep.Count(state, "grep");
}
BENCHMARK(BM_ReadOfBigStatusFile)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_OnlineTestOfStoppedBigServer(benchmark::State& state) {
    const std::string path = varnix::StatusFilePath("\\\\OFF");
    NoSleep clock;
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(varnix::CheckServerOnline(path, clock));
        const double online = Milliseconds(Clock::now() - start);
        start = Clock::now();
        benchmark::DoNotOptimize(varnix::ReadStatusSnapshot(path));
        onlineVersusRead.Round(state, online, Milliseconds(Clock::now() - start));
    }
    onlineVersusRead.Count(state, "one_read");
}
BENCHMARK(BM_OnlineTestOfStoppedBigServer)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// The test server's own writer on 1,000 completed jobs of typical names.
double BytesPerJobOfTheTestServer() {
    using namespace varnix::testserver;
    const SystemState system{"Test server", kBusy, 2048, 0, 0, 0, 0};
    constexpr int kJobs = 1000;
    JobQueue queue(kJobs);
    const std::size_t empty = FormatStatus(system, queue).size();
    for (int i = 0; i < kJobs; ++i) {
        Job job;
        job.id = "PC7_Job" + std::to_string(10000 + i);
        job.jobId = "Job" + std::to_string(10000 + i);
        job.clientId = "PC7";
        job.state = JobState::Completed;
        job.timeCreated = "2026-03-01 10:00:00";
        job.timeStarted = "2026-03-01 10:00:05";
        job.timeCompleted = "2026-03-01 10:04:05";
        job.goodDiscs = 1;
        queue.AddEnded(job);
    }
    return static_cast<double>(FormatStatus(system, queue).size() - empty) / kJobs;
}

long MaxRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("VARNIX_NETWORK_ROOT", Root().c_str(), 1);
    const std::string path = varnix::StatusFilePath("\\\\SRV");

    // Memory first, before anything else has raised the peak.
    WriteStatusFile("SRV", "Busy");
    WriteStatusFile("OFF", "Offline");
    const double fileMb = static_cast<double>(std::filesystem::file_size(LocalFile())) / 1e6;
    const long before = MaxRssKb();
    const std::size_t rows = ReadLikeARefresh(path);
    const double peakMb = static_cast<double>(MaxRssKb() - before) * 1024 / 1e6;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    std::printf("test server's status file: %.0f bytes a job\n", BytesPerJobOfTheTestServer());
    std::printf("%d jobs, %.1f MB, %zu rows read\n", Jobs(), fileMb, rows);
    std::printf("read and refresh / grep counting its sections = %.2f (%.0f ms / %.0f ms)\n",
                readVersusGrep.Ratio(), readVersusGrep.OursPerRound(),
                readVersusGrep.TheirsPerRound());
    std::printf("peak memory of one read / file size = %.2f (%.1f MB, target <= 1.5)\n",
                peakMb / fileMb, peakMb);
    std::printf("online test of a stopped server (five looks) / one read = %.2f (target <= 1.5)\n",
                onlineVersusRead.Ratio());
    benchmark::Shutdown();
    std::filesystem::remove_all(Root());
    return 0;
}
