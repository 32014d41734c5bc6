// GetTreeSize over a tree of small files in nested folders, against `du -sb`
// on the same tree. VARNIX_BENCH_TREE_FILES sets the number of files (20000).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "job/local_items.h"

namespace {

namespace fs = std::filesystem;

// atoi gives 0 for text that is no number, so "abc", 0 and negative values all fall back to 20000.
int FileCount() {
    const char* text = std::getenv("VARNIX_BENCH_TREE_FILES");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 20000;
}

// 100 files a folder, ten folders a parent: d<i>/e<j>/f<k>.txt.
class Tree {
  public:
    Tree() {
        std::string pattern = (fs::temp_directory_path() / "varnix-bench-tree-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
        const int files = FileCount();
        for (int i = 0; i < files; ++i) {
            // File 12345 goes to d12/e3/f12345.txt: 12345 / 1000 is 12, and 123 % 10 is 3. Its
            // size is 12345 % 200 + 1, or 146 bytes; sizes run from 1 to 200, so no file is empty.
            const fs::path folder = fs::path(root_) / ("d" + std::to_string(i / 1000)) /
                                    ("e" + std::to_string(i / 100 % 10));
            // Files come in order, so the first of each hundred makes the folder for the other 99.
            if (i % 100 == 0) fs::create_directories(folder);
            std::ofstream(folder / ("f" + std::to_string(i) + ".txt"))
                << std::string(static_cast<std::size_t>(i % 200 + 1), 'x');
        }
    }
    ~Tree() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const std::string& root() const { return root_; }

  private:
    std::string root_;
};

// Built on the first call and removed when the program exits normally. main asks for it only after
// checking the arguments, so a mistyped option builds nothing.
const Tree& TheTree() {
    static const Tree tree;
    return tree;
}

std::string DuCommand() { return "du -sb '" + TheTree().root() + "' > /dev/null"; }

void BM_GetTreeSize(benchmark::State& state) {
    // Fetched before the loop, so building the tree can't fall into the timing.
    const std::string root = TheTree().root();
    for (auto _ : state) benchmark::DoNotOptimize(varnix::GetTreeSize(root));
    state.counters["files"] = FileCount();
}
BENCHMARK(BM_GetTreeSize)->Unit(benchmark::kMillisecond);

void BM_DuSb(benchmark::State& state) {
    const std::string command = DuCommand();
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_DuSb)->Unit(benchmark::kMillisecond);

// User plus system time so far, in milliseconds: 1 s and 250000 us give 1250. For RUSAGE_CHILDREN
// only children already waited for count, which std::system sees to before it returns.
double CpuMs(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Starts so high that the first measurement replaces it.
struct Best {
    double wall = 1e300, cpu = 1e300;
};

// Runs one measurement: wall time, and the CPU time of who (this process for
// the walk, the finished children for du).
template <typename F>
void Measure(Best& best, int who, F&& run) {
    const double cpu = CpuMs(who);
    const auto start = std::chrono::steady_clock::now();
    run();
    // The wall time is taken before the second CpuMs call, which therefore doesn't add to it. The
    // two minima are kept apart and may come from different runs.
    const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - start;
    best.wall = std::min(best.wall, wall.count());
    best.cpu = std::min(best.cpu, CpuMs(who) - cpu);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const std::string root = TheTree().root();
    const std::string command = DuCommand();
    std::uint64_t bytes = 0;
    Best ours, du;
    // Alternating, and the best of each, so both meet the same cache and load.
    for (int i = 0; i < 15; ++i) {
        Measure(ours, RUSAGE_SELF, [&] { bytes = varnix::GetTreeSize(root); });
        Measure(du, RUSAGE_CHILDREN,
                [&] { benchmark::DoNotOptimize(std::system(command.c_str())); });
    }
    // A ratio below 1 means the walk was faster: 12 ms against 20 ms prints 0.60.
    std::printf(
        "GetTreeSize of %d files (%llu bytes): %.2f ms (cpu %.2f ms); du -sb: %.2f ms "
        "(cpu %.2f ms, with its shell); ratio %.2f (cpu ratio %.2f)\n",
        FileCount(), static_cast<unsigned long long>(bytes), ours.wall, ours.cpu, du.wall, du.cpu,
        ours.wall / du.wall, ours.cpu / du.cpu);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
