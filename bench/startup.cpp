// Start-up of the window program to its job-type screen (the fixed 700 ms wait
// taken out through the clock), against a minimal Qt dialog program built the
// same way. Each start is a fresh process: this binary runs itself as the child.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/wizard_dlg.h"
#include "platform/clock.h"

// Handed to posix_spawn, so each child sees the variables PrepareSettings set in this process.
extern char** environ;

namespace {

class NoWait : public varnix::platform::Clock {
  public:
    void SleepMs(int) override {}
};

// The child's side of a wizard start. One pass over the pending events stands in for app.exec(),
// so the process ends by itself, and its exit code tells Start whether the window was up.
int RunWizard(int argc, char** argv) {
    QApplication app(argc, argv);
    // Declared before the wizard and so destroyed after it: services carries only a pointer to
    // this clock.
    NoWait clock;
    varnix::WizardServices services;
    services.clock = &clock;
    varnix::CWizardDlg wizard(services);
    wizard.show();
    QApplication::processEvents();
    return wizard.isVisible() ? 0 : 1;
}

int RunMinimal(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    // The dialog owns the layout and becomes the parent of the widgets added to it, so nothing
    // here is deleted by hand.
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Choose your job type")));
    for (const char* text : {"Data", "Audio", "Image", "Print Only"})
        layout->addWidget(new QPushButton(QString::fromLatin1(text)));
    dialog.show();
    QApplication::processEvents();
    return dialog.isVisible() ? 0 : 1;
}

// Path of this binary, set in main before the benchmarks run; Start spawns it.
std::string self;

struct Run {
    double seconds = 0;
    long peakKb = 0;
};

// Times one child from spawn to exit, so loading the libraries and tearing the program down count
// too. wait4 reports the usage of this child alone, whereas RUSAGE_CHILDREN would give the largest
// peak of all children so far.
Run Start(const char* mode) {
    char* argv[] = {self.data(), const_cast<char*>("--child"), const_cast<char*>(mode), nullptr};
    const auto begin = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0) return {};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "the %s start failed\n", mode);
    return {seconds, usage.ru_maxrss};
}

// Index 0 is the wizard, 1 the minimal dialog. Seconds are summed, while peakKb keeps the largest
// child; main reads both after the runs.
Run totals[2];
int counts[2];

void BM_Start(benchmark::State& state, int which, const char* mode) {
    for (auto _ : state) {
        const Run run = Start(mode);
        state.SetIterationTime(run.seconds);
        totals[which].seconds += run.seconds;
        totals[which].peakKb = std::max(totals[which].peakKb, run.peakKb);
        ++counts[which];
    }
}
// Manual time makes the child's wall time the result; this process itself mostly waits.
BENCHMARK_CAPTURE(BM_Start, WizardToJobTypeScreen, 0, "wizard")->UseManualTime()->Iterations(10);
BENCHMARK_CAPTURE(BM_Start, MinimalQtDialog, 1, "minimal")->UseManualTime()->Iterations(10);

// A settings file with a current server, so the start runs no server search.
void PrepareSettings() {
    const std::string dir = std::filesystem::temp_directory_path() / "varnix-bench-startup";
    std::filesystem::create_directories(dir + "/config/varnix");
    std::ofstream(dir + "/config/varnix/VarnixClient.ini")
        << "[SHARED_FOLDER]\r\nComputer=\\\\SRV\r\n";
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("VARNIX_REGISTRY", (dir + "/none.ini").c_str(), 1);
    setenv("VARNIX_NETWORK_ROOT", (dir + "/network").c_str(), 1);
    // Without an X display Qt draws offscreen; the final 0 keeps a platform the caller has already
    // chosen.
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

}  // namespace

int main(int argc, char** argv) {
    // The child must branch off before the benchmark library starts, or it would spawn children of
    // its own. With qtArgc at 1, Qt sees the program name and not the two private arguments.
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        int qtArgc = 1;
        return std::strcmp(argv[2], "wizard") == 0 ? RunWizard(qtArgc, argv)
                                                   : RunMinimal(qtArgc, argv);
    }
    self = std::filesystem::canonical("/proc/self/exe").string();
    PrepareSettings();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // A benchmark filter can leave one side without runs, and its count of 0 would then be a
    // divisor.
    if (counts[0] && counts[1]) {
        const double wizard = totals[0].seconds / counts[0];
        const double minimal = totals[1].seconds / counts[1];
        std::printf("start-up time: wizard / minimal dialog = %.2f (target <= 2)\n",
                    wizard / minimal);
        std::printf(
            "peak memory:   wizard / minimal dialog = %.2f (target <= 1.5; %ld KB / %ld KB)\n",
            static_cast<double>(totals[0].peakKb) / totals[1].peakKb, totals[0].peakKb,
            totals[1].peakKb);
    }
    benchmark::Shutdown();
    return 0;
}
