// Adding a folder of many small files on the files page: the longest stall of
// the window's event loop while the folder is measured (target: 100 ms at
// most), and the time until its size shows against `du -sb` of the same tree
// (target: a ratio of 1.2 at most). VARNIX_BENCH_TREE_FILES sets the number
// of files (100000).
// Pasting many files: the longest stall while they are added (target: 100 ms
// at most), and the time until every row and size shows for ten times as many
// files (target: 12 times the time at most). VARNIX_BENCH_PASTE_FILES sets the
// larger number (10000).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "wizard/files_page.h"

namespace {

namespace fs = std::filesystem;

int EnvCount(const char* name, int otherwise) {
    const char* text = std::getenv(name);
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : otherwise;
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

// Runs the command on a fresh data page, watching the window's event loop,
// until the page holds rows and no size is still being measured.
Run AddOnce(FolderUi& ui, int rows, const std::function<void(varnix::CFilesPage&)>& command) {
    QWidget host;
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
        if (page.RowCounter() == rows && !page.SizesPending()) {
            run.measureMs = measure.nsecsElapsed() / 1e6;
            loop.quit();
        }
    });
    QTimer::singleShot(0, [&] {
        sinceTick.start();
        ticker.start();
        measure.start();
        command(page);
        poll.start();
    });
    loop.exec();
    return run;
}

Run AddFolderOnce(const std::string& root) {
    FolderUi ui(root);
    return AddOnce(ui, 1, [](varnix::CFilesPage& page) { page.OnAddFolder(); });
}

// Files p<i>.txt of a few bytes, in a folder of their own.
std::vector<QUrl> MakeFlat(const std::string& root, int files) {
    std::vector<QUrl> urls;
    const fs::path folder = fs::path(root) / ("paste" + std::to_string(files));
    fs::create_directories(folder);
    for (int i = 0; i < files; ++i) {
        const fs::path file = folder / ("p" + std::to_string(i) + ".txt");
        std::ofstream(file) << std::string(static_cast<std::size_t>(i % 50 + 1), 'x');
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    }
    return urls;
}

Run PasteOnce(const std::vector<QUrl>& urls) {
    auto* data = new QMimeData;
    data->setUrls(QList<QUrl>(urls.begin(), urls.end()));
    QApplication::clipboard()->setMimeData(data);
    FolderUi ui({});
    return AddOnce(ui, static_cast<int>(urls.size()),
                   [](varnix::CFilesPage& page) { page.OnPaste(); });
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

    const int files = EnvCount("VARNIX_BENCH_TREE_FILES", 100000);
    const int pasted = EnvCount("VARNIX_BENCH_PASTE_FILES", 10000);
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

    const std::vector<QUrl> many = MakeFlat(root, pasted);
    const std::vector<QUrl> few = MakeFlat(root, std::max(1, pasted / 10));
    double pasteStall = 0, manyMs = 1e300, fewMs = 1e300;
    for (int i = 0; i < 5; ++i) {
        const Run small = PasteOnce(few);
        const Run large = PasteOnce(many);
        pasteStall = std::max({pasteStall, small.stallMs, large.stallMs});
        fewMs = std::min(fewMs, small.measureMs);
        manyMs = std::min(manyMs, large.measureMs);
    }
    std::printf(
        "Paste of %d files: longest event-loop stall %.1f ms (target 100 ms, ratio %.2f); "
        "all rows and sizes after %.1f ms, %zu files after %.1f ms: %.1f times (target 12)\n",
        pasted, pasteStall, pasteStall / 100.0, manyMs, few.size(), fewMs, manyMs / fewMs);
    std::error_code ec;
    fs::remove_all(root, ec);
    benchmark::Shutdown();
    return 0;
}
