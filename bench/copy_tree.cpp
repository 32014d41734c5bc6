// CopyTree against `cp -r` on the same trees, in the same process.
//
// Sizes come from the environment so the benchmark can run small:
//   VARNIX_BENCH_COPY_BIG_MB   size of the one big file (default 1024)
//   VARNIX_BENCH_COPY_FILES    number of small files in nested folders (default 20000)
//   VARNIX_BENCH_COPY_ROUNDS   timed rounds per case (default 3)
//   VARNIX_BENCH_COPY_DIR      where the trees are made (default $TMPDIR, else /tmp)
// Each round copies with both, in alternating order, after a sync, and the
// ratio CopyTree / cp -r is printed (the goal is at most 1.1).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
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

class Workspace {
  public:
    Workspace() {
        const char* dir = std::getenv("VARNIX_BENCH_COPY_DIR");
        const char* tmp = std::getenv("TMPDIR");
        std::string base = dir && *dir ? dir : tmp && *tmp ? tmp : "/tmp";
        std::string pattern = base + "/varnix-bench-copy-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        root_ = pattern;
    }
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const std::string& root() const { return root_; }

  private:
    std::string root_;
};

Workspace& Space() {
    static Workspace space;
    return space;
}

void WriteRandomFile(const std::string& path, std::size_t size, std::mt19937_64& random) {
    std::ofstream out(path, std::ios::binary);
    std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
    while (size > 0) {
        const std::size_t n = std::min(size, block.size() * sizeof(std::uint64_t));
        for (std::size_t i = 0; i * sizeof(std::uint64_t) < n; ++i) block[i] = random();
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
        size -= n;
    }
}

// The big-file tree: one folder with one file.
const std::string& BigSource() {
    static const std::string source = [] {
        std::string folder = Space().root() + "/big-src";
        fs::create_directories(folder);
        std::mt19937_64 random(1);
        WriteRandomFile(folder + "/disc.iso",
                        static_cast<std::size_t>(EnvNumber("VARNIX_BENCH_COPY_BIG_MB", 1024)) << 20,
                        random);
        return folder;
    }();
    return source;
}

// The small-file tree: files of 100 bytes to 16 KB, 100 to a folder, folders
// nested three deep.
const std::string& SmallSource() {
    static const std::string source = [] {
        std::string folder = Space().root() + "/small-src";
        const long files = EnvNumber("VARNIX_BENCH_COPY_FILES", 20000);
        std::mt19937_64 random(2);
        for (long i = 0; i < files; ++i) {
            const long group = i / 100;
            const std::string sub = folder + "/d" + std::to_string(group / 20) + "/e" +
                                    std::to_string(group % 20) + "/f" + std::to_string(group % 3);
            if (i % 100 == 0) fs::create_directories(sub);
            WriteRandomFile(sub + "/file" + std::to_string(i) + ".dat", 100 + random() % 16284,
                            random);
        }
        return folder;
    }();
    return source;
}

void CompareWithCp(benchmark::State& state, const std::string& source, const char* label) {
    const std::string ours = Space().root() + "/dst-ours";
    const std::string theirs = Space().root() + "/dst-cp";
    const std::string command = "cp -r " + Quote(source) + " " + Quote(theirs) + "/";
    varnix::bench::Versus versus;
    for (auto _ : state) {
        fs::remove_all(ours);
        fs::remove_all(theirs);
        fs::create_directories(ours);
        fs::create_directories(theirs);
        ::sync();

        double oursMs = 0, cpMs = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn + versus.Rounds()) % 2 == 0) {
                const auto start = std::chrono::steady_clock::now();
                const int result = varnix::platform::CopyTree({source}, ours, nullptr);
                oursMs = Milliseconds(std::chrono::steady_clock::now() - start);
                if (result != 0) state.SkipWithError("CopyTree failed");
            } else {
                const auto start = std::chrono::steady_clock::now();
                const int result = std::system(command.c_str());
                cpMs = Milliseconds(std::chrono::steady_clock::now() - start);
                if (result != 0) state.SkipWithError("cp -r failed");
            }
            ::sync();  // the next copy does not pay for this one's write-back
        }
        versus.Round(state, oursMs, cpMs);
    }
    versus.Count(state, "cp");
    std::printf("%s: CopyTree %.1f ms, cp -r %.1f ms per round, ratio %.3f\n", label,
                versus.OursPerRound(), versus.TheirsPerRound(), versus.Ratio());
    fs::remove_all(ours);
    fs::remove_all(theirs);
}

void BM_CopyTreeBigFile(benchmark::State& state) {
    CompareWithCp(state, BigSource(), "one big file");
}

void BM_CopyTreeSmallFiles(benchmark::State& state) {
    CompareWithCp(state, SmallSource(), "many small files");
}

const long kRounds = EnvNumber("VARNIX_BENCH_COPY_ROUNDS", 3);
BENCHMARK(BM_CopyTreeBigFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_CopyTreeSmallFiles)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRounds);

}  // namespace

BENCHMARK_MAIN();
