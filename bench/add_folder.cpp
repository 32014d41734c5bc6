// Adding a folder of many small files on the files page: the longest stall of
// the window's event loop while the folder is measured (target: 100 ms at
// most), and the time until its size shows against `du -sb` of the same tree
// (target: a ratio of 1.2 at most). VARNIX_BENCH_TREE_FILES sets the number
// of files (100000).
#include <benchmark/benchmark.h>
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
#include <string>

#include "platform/ui.h"
#include "wizard/files_page.h"

namespace {

namespace fs = std::filesystem;

int FileCount() {
    const char* text = std::getenv("VARNIX_BENCH_TREE_FILES");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 100000;
}

// 100 files a folder, ten folders a parent: d<i>/e<j>/f<k>.txt.
std::string MakeTree(int files) {
    std::string pattern = (fs::temp_directory_path() / "varnix-bench-add-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    for (int i = 0; i < files; ++i) {
        const fs::path folder = fs::path(pattern) / ("d" + std::to_string(i / 1000)) /
                                ("e" + std::to_string(i / 100 % 10));
        if (i % 100 == 0) fs::create_directories(folder);
        std::ofstream(folder / ("f" + std::to_string(i) + ".txt"))
            << std::string(static_cast<std::size_t>(i % 200 + 1), 'x');
    }
    return pattern;
}

class FolderUi : public varnix::platform::UserInterface {
  public:
    explicit FolderUi(std::string folder) : folder_(std::move(folder)) {}
    varnix::platform::Answer Message(const std::string&, const std::string&,
                                     varnix::platform::Buttons) override {
        return varnix::platform::Answer::Ok;
    }
    std::optional<std::string> ChooseFolder(const std::string&) override { return folder_; }

  private:
    std::string folder_;
};

struct Run {
    double stallMs = 0;    // longest time between two turns of the event loop
    double measureMs = 0;  // from the command until the size shows
};

Run AddFolderOnce(const std::string& root) {
    QWidget host;
    FolderUi ui(root);
    varnix::CFilesPage page;
    page.Create(&host);
    page.SetUserInterface(&ui);
    page.Job().JobType = varnix::Data;
    page.OnPageShown();

    Run run;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.stallMs = std::max(run.stallMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    QElapsedTimer measure;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (page.RowCounter() == 1 && !page.SizesPending()) {
            run.measureMs = measure.nsecsElapsed() / 1e6;
            loop.quit();
        }
    });
    QTimer::singleShot(0, [&] {
        sinceTick.start();
        ticker.start();
        measure.start();
        page.OnAddFolder();
        poll.start();
    });
    loop.exec();
    return run;
}

double DuMs(const std::string& root) {
    const std::string command = "du -sb '" + root + "' > /dev/null";
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(std::system(command.c_str()));
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const int files = FileCount();
    const std::string root = MakeTree(files);
    double stall = 0, ours = 1e300, du = 1e300;
    // Alternating, and the best of each, so both meet the same cache and load.
    for (int i = 0; i < 5; ++i) {
        const Run run = AddFolderOnce(root);
        stall = std::max(stall, run.stallMs);
        ours = std::min(ours, run.measureMs);
        du = std::min(du, DuMs(root));
    }
    std::printf(
        "Add Folder of %d files: longest event-loop stall %.1f ms (target 100 ms, ratio %.2f); "
        "size shown after %.1f ms, du -sb %.1f ms: ratio %.2f (target 1.2)\n",
        files, stall, stall / 100.0, ours, du, ours / du);
    std::error_code ec;
    fs::remove_all(root, ec);
    benchmark::Shutdown();
    return 0;
}
