// The data copy into a share over SMB (CopyTree with the network root smb://)
// against Samba's own smbclient (`put` of the big file, `mput` of the tree) to
// the same share. Needs a Samba server: scripts/bench-smb starts one and runs
// this with
//   VARNIX_SMB_PORT            its port on 127.0.0.1
//   VARNIX_BENCH_SMB_FOLDER    the local folder behind \\127.0.0.1\VarnixJobsNW
// Sizes as bench_copy_tree's: VARNIX_BENCH_COPY_BIG_MB (1024),
// VARNIX_BENCH_COPY_FILES (20000), VARNIX_BENCH_COPY_ROUNDS (3). The ratio
// CopyTree / smbclient is printed (the goal is at most 1.1).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/versus.h"
#include "platform/files.h"

namespace {

using varnix::bench::EnvNumber;
using varnix::bench::Milliseconds;
using varnix::bench::Quote;

namespace fs = std::filesystem;

std::string Env(const char* name) {
    const char* text = std::getenv(name);
    return text ? text : "";
}

const std::string& Sources() {
    static const std::string root = [] {
        std::string pattern = fs::temp_directory_path().string() + "/varnix-bench-smb-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::exit(1);
        std::mt19937_64 random(1);
        std::vector<char> block(1 << 20);
        const auto write = [&](const std::string& path, std::size_t size) {
            std::ofstream out(path, std::ios::binary);
            while (size > 0) {
                const std::size_t n = std::min(size, block.size());
                for (char& c : block) c = static_cast<char>(random());
                out.write(block.data(), static_cast<std::streamsize>(n));
                size -= n;
            }
        };
        fs::create_directories(pattern + "/big");
        write(pattern + "/big/disc.iso",
              static_cast<std::size_t>(EnvNumber("VARNIX_BENCH_COPY_BIG_MB", 1024)) << 20);
        const long files = EnvNumber("VARNIX_BENCH_COPY_FILES", 20000);
        for (long i = 0; i < files; ++i) {
            const long group = i / 100;
            const std::string sub = pattern + "/small/d" + std::to_string(group / 20) + "/e" +
                                    std::to_string(group % 20);
            if (i % 100 == 0) fs::create_directories(sub);
            write(sub + "/file" + std::to_string(i) + ".dat", 100 + random() % 16284);
        }
        return pattern;
    }();
    return root;
}

std::uintmax_t Bytes(const std::string& folder) {
    std::uintmax_t total = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        if (it->is_regular_file()) total += it->file_size();
    return total;
}

// smbclient's own copy of the item name of Sources() into the share's folder into.
int Smbclient(const std::string& name, const std::string& into) {
    const std::string commands =
        name == "big" ? "mkdir " + into + "; cd " + into + "; mkdir big; cd big; put disc.iso"
                      : "mkdir " + into + "; cd " + into + "; prompt off; recurse on; mput small";
    const std::string local = name == "big" ? Sources() + "/big" : Sources();
    return std::system(("smbclient -N -p " + Env("VARNIX_SMB_PORT") +
                        " //127.0.0.1/VarnixJobsNW -c " + Quote("lcd " + local + "; " + commands) +
                        " >/dev/null 2>&1")
                           .c_str());
}

void Compare(benchmark::State& state, const std::string& name, const char* label) {
    const std::string folder = Env("VARNIX_BENCH_SMB_FOLDER");
    if (folder.empty() || Env("VARNIX_SMB_PORT").empty()) {
        state.SkipWithError("needs a Samba server: run scripts/bench-smb");
        return;
    }
    ::setenv("VARNIX_NETWORK_ROOT", "smb://", 1);
    const std::string source = Sources() + "/" + name;
    varnix::bench::Versus versus;
    for (auto _ : state) {
        fs::remove_all(folder + "/ours");
        fs::remove_all(folder + "/theirs");
        double oursMs = 0, theirsMs = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = std::chrono::steady_clock::now();
            if ((turn + versus.Rounds()) % 2 == 0) {
                if (varnix::platform::CopyTree({source}, "\\\\127.0.0.1\\VarnixJobsNW\\ours",
                                               nullptr) != 0)
                    state.SkipWithError("CopyTree failed");
                oursMs = Milliseconds(std::chrono::steady_clock::now() - start);
            } else {
                if (Smbclient(name, "theirs") != 0) state.SkipWithError("smbclient failed");
                theirsMs = Milliseconds(std::chrono::steady_clock::now() - start);
            }
        }
        if (Bytes(folder + "/ours") != Bytes(folder + "/theirs") || Bytes(folder + "/ours") == 0)
            state.SkipWithError("the two copies differ");
        versus.Round(state, oursMs, theirsMs);
    }
    versus.Count(state, "smbclient");
    std::printf("%s over SMB: CopyTree %.1f ms, smbclient %.1f ms per round, ratio %.3f\n", label,
                versus.OursPerRound(), versus.TheirsPerRound(), versus.Ratio());
    fs::remove_all(folder + "/ours");
    fs::remove_all(folder + "/theirs");
}

void BM_SmbCopyBigFile(benchmark::State& state) { Compare(state, "big", "one big file"); }
void BM_SmbCopySmallFiles(benchmark::State& state) { Compare(state, "small", "many small files"); }

const long kRounds = EnvNumber("VARNIX_BENCH_COPY_ROUNDS", 3);
BENCHMARK(BM_SmbCopyBigFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_SmbCopySmallFiles)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRounds);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    if (!Env("VARNIX_BENCH_SMB_FOLDER").empty()) fs::remove_all(Sources(), ignored);
    return 0;
}
