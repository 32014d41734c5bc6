// Submitting one big file from the submit page ("Go..."), against `cp` of the
// same file, and the longest stall of the window's event loop meanwhile.
//
//   VARNIX_BENCH_SUBMIT_MB     size of the file (default 1024)
//   VARNIX_BENCH_SUBMIT_ROUNDS timed rounds (default 3)
//   VARNIX_BENCH_COPY_DIR      where the files are made (default $TMPDIR, else /tmp)
// Each round submits and copies, in alternating order, after a sync. Printed:
// the ratio submit / cp (goal at most 1.1) and the longest stall (goal at most
// 100 ms).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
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
#include "platform/clock.h"
#include "platform/ui.h"
#include "wizard/submit_page.h"

namespace {

using varnix::bench::EnvNumber;
using varnix::bench::Milliseconds;
using varnix::bench::Quote;

namespace fs = std::filesystem;
using namespace varnix;

// Declines the offer to view the status; reports anything else.
class QuietUi : public platform::UserInterface {
  public:
    // Answering No to the yes/no question that mentions "submitted" ends the submission there.
    // Other messages set failed, which the benchmark checks after OnGo; nothing resets it, so one
    // unexpected message marks the later rounds too.
    platform::Answer Message(const std::string& text, const std::string&,
                             platform::Buttons buttons) override {
        if (buttons == platform::Buttons::YesNo && text.find("submitted") != std::string::npos)
            return platform::Answer::No;
        std::fprintf(stderr, "unexpected message: %s\n", text.c_str());
        failed = true;
        return buttons == platform::Buttons::YesNo ? platform::Answer::Yes : platform::Answer::Ok;
    }
    bool failed = false;
};

// Keeps pauses made through the page's clock out of the submission's time.
class NoWait : public platform::Clock {
  public:
    void SleepMs(int) override {}
};

// A private folder tree with the share, the source file and cp's target, plus a submit page ready
// for OnGo. The page keeps pointers to ui, clock and files, so these stand before host: members
// are destroyed in reverse order, and host goes first, together with its child page.
struct Setup {
    std::string root, share, source, cpTarget;
    QuietUi ui;
    NoWait clock;
    Files files;
    QWidget host;
    CSubmitPage* page = nullptr;

    Setup() {
        const char* dir = std::getenv("VARNIX_BENCH_COPY_DIR");
        const char* tmp = std::getenv("TMPDIR");
        std::string base = dir && *dir ? dir : tmp && *tmp ? tmp : "/tmp";
        std::string pattern = base + "/varnix-bench-submit-XXXXXX";
        // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        root = pattern;
        // The share and cp's target lie under the same root, so both copies read from and write to
        // the same place.
        share = root + "/net/SRV/VarnixJobsNW";
        fs::create_directories(share + "/Status");
        std::ofstream(share + "/Status/QZSTATUS.TXT") << "[System]\r\nSystemStatus=Idle\r\n";
        ::setenv("VARNIX_NETWORK_ROOT", (root + "/net").c_str(), 1);
        // The jobs sent are recorded for the notification agent: here, not in a home.
        ::setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);

        source = root + "/disc.iso";
        // The fixed seed gives the same bytes in every run, and random data leaves a compressing
        // file system nothing to gain.
        std::mt19937_64 random(1);
        std::ofstream out(source, std::ios::binary);
        std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
        // One block per megabyte: 131072 words of 8 bytes are 1048576 bytes, so the default of
        // 1024 writes 1 GiB.
        for (long mb = EnvNumber("VARNIX_BENCH_SUBMIT_MB", 1024); mb > 0; --mb) {
            for (auto& word : block) word = random();
            out.write(reinterpret_cast<const char*>(block.data()),
                      static_cast<std::streamsize>(block.size() * sizeof(std::uint64_t)));
        }
        // Closed here so that the last buffered bytes are in the file before the page is given it.
        out.close();
        files = {source};
        cpTarget = root + "/cp-target";

        page = new CSubmitPage(&host);
        page->Create(&host);
        page->setEnabled(true);
        page->SetUserInterface(&ui);
        page->SetClock(&clock);
        page->SetComputerName([] { return std::optional<std::string>("PC7"); });
        page->SetFileList(&files);
        JobDescription& job = page->Job();
        job.JobType = Data;
        SetField(job.Server, "\\\\SRV");
        SetField(job.ShareFolder, kShareFolder);
        // Clean deletes the share's entries by the name PC7_Bench, made of this ID and the JobID
        // below; change them together.
        SetField(job.ClientID, "PC7");
        SetField(job.JobID, "Bench");
        job.Copies = 1;
        page->OnPageShown();
        page->show();
        host.show();
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~Setup() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // Removes what the last round left, so that both sides create their files anew. Missing
    // entries are no error, which covers the first round. The target folder is made again because
    // the cp command names it with a trailing slash and needs it to exist.
    void Clean() {
        std::error_code ignored;
        fs::remove_all(share + "/PC7_Bench", ignored);
        fs::remove(share + "/PC7_Bench.jrq", ignored);
        fs::remove_all(cpTarget, ignored);
        fs::create_directories(cpTarget);
    }
};

void BM_SubmitBigFileFromTheWindow(benchmark::State& state) {
    Setup setup;
    const std::string command = "cp " + Quote(setup.source) + " " + Quote(setup.cpTarget) + "/";
    varnix::bench::Versus versus;
    double longestStall = 0;

    // The event loop's heartbeat: the longest gap between two beats is the stall.
    QElapsedTimer sinceBeat;
    // The timer fires only when the event loop gets a turn, so work that holds the loop for 60 ms
    // shows as a gap of about that length. An idle loop already gives gaps of about 5 ms, the
    // interval.
    QTimer beat;
    beat.setInterval(5);
    bool measuring = false;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        if (measuring)
            longestStall =
                std::max(longestStall, static_cast<double>(sinceBeat.nsecsElapsed()) / 1e6);
        sinceBeat.restart();
    });
    beat.start();

    for (auto _ : state) {
        setup.Clean();
        ::sync();
        double submitMs = 0, cpMs = 0;
        for (int turn = 0; turn < 2; ++turn) {
            // Rounds() grows only in versus.Round below, so both turns see the same number. In
            // round 0 turn 0 submits and turn 1 runs cp; in round 1 turn 0 gives 1 % 2, so cp goes
            // first.
            if ((turn + versus.Rounds()) % 2 == 0) {
                // cp and sync block the loop. Handling the overdue beat and restarting the clock
                // before measuring keeps that time out of the stall.
                QApplication::processEvents();
                sinceBeat.restart();
                measuring = true;
                const auto start = std::chrono::steady_clock::now();
                const bool placed = setup.page->OnGo();
                submitMs = Milliseconds(std::chrono::steady_clock::now() - start);
                measuring = false;
                if (!placed || setup.ui.failed) state.SkipWithError("the submission failed");
            } else {
                const auto start = std::chrono::steady_clock::now();
                const int result = std::system(command.c_str());
                cpMs = Milliseconds(std::chrono::steady_clock::now() - start);
                if (result != 0) state.SkipWithError("cp failed");
            }
            ::sync();
        }
        // Needed once per iteration: it hands submitMs to the library as the manual time and moves
        // the order on for the next round.
        versus.Round(state, submitMs, cpMs);
    }
    versus.Count(state, "cp");
    state.counters["stall_ms"] = longestStall;
    std::printf(
        "submit from the window %.1f ms, cp %.1f ms per round, ratio %.3f (goal 1.1); "
        "longest stall %.1f ms (goal 100)\n",
        versus.OursPerRound(), versus.TheirsPerRound(), versus.Ratio(), longestStall);
    setup.Clean();
}

// Read during static initialization, before main, and above the registration that uses it, since
// variables of one source file are initialized in order.
const long kRounds = EnvNumber("VARNIX_BENCH_SUBMIT_ROUNDS", 3);
BENCHMARK(BM_SubmitBigFileFromTheWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRounds);

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when constructed; a value already
    // set stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
