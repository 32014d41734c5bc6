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

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/smb_versus.h"

namespace {

using varnix::bench::Env;
using varnix::bench::EnvNumber;

const std::string& Sources() {
    static const std::string root = [] {
        namespace fs = std::filesystem;
        std::string folder = varnix::bench::NewSourceFolder("varnix-bench-smb-");
        varnix::bench::RandomFiles files;
        fs::create_directories(folder + "/big");
        files.Write(folder + "/big/disc.iso",
                    static_cast<std::size_t>(EnvNumber("VARNIX_BENCH_COPY_BIG_MB", 1024)) << 20);
        const long count = EnvNumber("VARNIX_BENCH_COPY_FILES", 20000);
        for (long i = 0; i < count; ++i) {
            const long group = i / 100;
            const std::string sub = folder + "/small/d" + std::to_string(group / 20) + "/e" +
                                    std::to_string(group % 20);
            if (i % 100 == 0) fs::create_directories(sub);
            files.Write(sub + "/file" + std::to_string(i) + ".dat", 100 + files.Next() % 16284);
        }
        return folder;
    }();
    return root;
}

void Compare(benchmark::State& state, const std::string& name, const char* label) {
    if (!varnix::bench::SambaGiven(state, "needs a Samba server: run scripts/bench-smb")) return;
    varnix::bench::Versus versus;
    varnix::bench::CopyVersusSmbclient(state, Sources(), name,
                                       static_cast<int>(EnvNumber("VARNIX_SMB_PORT", 445)), versus);
    std::printf("%s over SMB: CopyTree %.1f ms, smbclient %.1f ms per round, ratio %.3f\n", label,
                versus.OursPerRound(), versus.TheirsPerRound(), versus.Ratio());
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
    if (!Env("VARNIX_BENCH_SMB_FOLDER").empty()) std::filesystem::remove_all(Sources(), ignored);
    return 0;
}
