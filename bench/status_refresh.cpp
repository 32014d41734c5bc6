// One refresh of the status dialog for a server with 99 jobs (the job list plus
// every job's status) against reading and parsing the status file once.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/profile.h"
#include "server/status.h"

namespace {

std::string StatusFile() {
    static const std::string path = [] {
        const std::string dir = std::filesystem::temp_directory_path() / "varnix-bench-status";
        std::filesystem::create_directories(dir + "/SRV/VarnixJobsNW/Status");
        std::ofstream out(dir + "/SRV/VarnixJobsNW/Status/QZSTATUS.TXT", std::ios::binary);
        out << "[System]\r\nSystemDesc=Bench server\r\nSystemStatus=Busy\r\nDriveSpace=2048\r\n";
        out << "[JobList]\r\n";
        for (int i = 0; i < 60; ++i) out << "Job" << i << "=PC" << i % 7 << "_Job" << i << "\r\n";
        out << "[CompletedJobs]\r\n";
        for (int i = 60; i < 99; ++i)
            out << "Job" << i - 60 << "=PC" << i % 7 << "_Job" << i << "\r\n";
        for (int i = 0; i < 99; ++i) {
            out << "[PC" << i % 7 << "_Job" << i << "]\r\nJobID=Job" << i << "\r\nClientID=PC"
                << i % 7
                << "\r\nCurrentStatus=Recording disc 3 of 10\r\nTimeCreated=2026-12-15 10:00:00\r\n"
                << "TimeStarted=2026-12-15 10:05:00\r\nTimeCompleted=\r\nJobsAhead=3\r\n"
                << "DiscsAhead=12\r\nDiscsRemaining=7\r\nGoodDiscs=3\r\nBadDiscs=0\r\n";
        }
        setenv("VARNIX_NETWORK_ROOT", dir.c_str(), 1);
        return varnix::StatusFilePath("\\\\SRV");
    }();
    return path;
}

void Refresh(const std::string& path) {
    const varnix::StatusSnapshot status = varnix::ReadStatusSnapshot(path);
    benchmark::DoNotOptimize(varnix::ReadServerStatus(status));
    for (const std::string& id :
         varnix::ListJobNames(status, varnix::JobListFilter::AllJobs, "PC1", 99))
        benchmark::DoNotOptimize(varnix::ReadJobStatus(status, id));
}

void BM_ReadAndParseOnce(benchmark::State& state) {
    const std::string path = StatusFile();
    for (auto _ : state) benchmark::DoNotOptimize(varnix::ReadStatusSnapshot(path));
}
BENCHMARK(BM_ReadAndParseOnce);

void BM_RefreshOf99Jobs(benchmark::State& state) {
    const std::string path = StatusFile();
    for (auto _ : state) Refresh(path);
}
BENCHMARK(BM_RefreshOf99Jobs);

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

double SecondsPer(void (*fn)(const std::string&), const std::string& path, int runs) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) fn(path);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

void ParseOnly(const std::string& path) {
    benchmark::DoNotOptimize(varnix::ReadStatusSnapshot(path));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const std::string path = StatusFile();
    const double once = SecondsPer(ParseOnly, path, 2000);
    const double refresh = SecondsPer(Refresh, path, 2000);
    std::printf("refresh / one read and parse = %.2f (target <= 3)\n", refresh / once);
    benchmark::Shutdown();
    return 0;
}
