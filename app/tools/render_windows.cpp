// Renders the program's real windows to PNG files, on a made-up network of
// two servers and a workstation:
//
//   varnix-render-windows OUTPUT_DIR [--style NAME] [--palette light|dark|high-contrast]
//
// With a dark or high-contrast palette the file names end in _dark or
// _high_contrast.
// Run it under a display (xvfb-run) or QT_QPA_PLATFORM=offscreen.

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>

#include "app/wizard_dlg.h"
#include "controls/hover_button.h"
#include "controls/splash_wnd.h"
#include "dialogs/about_dlg.h"
#include "dialogs/options_dlg.h"
#include "dialogs/search_dlg.h"
#include "dialogs/server_list_dlg.h"
#include "dialogs/status_dlg.h"
#include "job/job_file.h"
#include "platform/profile.h"
#include "res/contrast.h"
#include "res/dialog_builder.h"
#include "res/outline_style.h"
#include "res/tools/window_frame.h"
#include "server/settings.h"
#include "wizard/background_work.h"

using namespace varnix;
using varnix::res::Framed;

namespace {

// Nobody answers: plain messages are taken, questions declined, dialogs cancelled.
class QuietUi : public platform::UserInterface {
  public:
    // Any box that offers more than Ok gets No, so the run never stops for an answer. Plain
    // messages go to stderr, where they show what the program reported while the pictures were
    // made.
    platform::Answer Message(const std::string& text, const std::string&,
                             platform::Buttons buttons) override {
        if (buttons != platform::Buttons::Ok) return platform::Answer::No;
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return platform::Answer::Ok;
    }
};

// Sleeps return at once, so code that waits through this clock doesn't slow the run.
class NoWait : public platform::Clock {
  public:
    void SleepMs(int) override {}
};

// Creates the folders above the file first, since QFile does not. A short write counts as failure,
// like a file that can't be opened.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A server on the made-up network is a folder below the root with this status file in it. For
// VARNIX-SRV1 the file is root/VARNIX-SRV1/VarnixJobsNW/Status/QZSTATUS.TXT.
void AddServer(const QString& root, const char* name, const char* status, int space) {
    const QString file = QStringLiteral("%1/%2/VarnixJobsNW/Status/QZSTATUS.TXT").arg(root, name);
    WriteFile(file, QStringLiteral("[System]\r\nSystemDesc=Varnix Server\r\nSystemStatus=%1\r\n"
                                   "DriveSpace=%2\r\n")
                        .arg(QLatin1String(status))
                        .arg(space)
                        .toLatin1());
}

// A few jobs on the first server for the status dialog: two being worked on,
// two done.
void AddJobs(const QString& root) {
    // One job's values for the status file. An empty time stands for a step not reached: the
    // waiting job has neither a start nor an end.
    struct Job {
        const char* id;
        const char* status;
        const char* started;
        const char* completed;
        int ahead, remaining, good;
    };
    const Job current[] = {
        {"WORKSTATION7_Brochure", "Recording disc 2 of 5", "2026-12-15 10:05:12", "", 0, 3, 1},
        {"DESIGN2_Catalogue", "Waiting", "", "", 1, 20, 0}};
    const Job completed[] = {
        {"WORKSTATION7_Price list", "Completed", "2026-12-15 09:30:40", "2026-12-15 09:41:02", 0, 0,
         10},
        {"DESIGN2_Old logo", "Aborted", "2026-12-15 09:12:03", "2026-12-15 09:13:55", 0, 0, 2}};
    // The text replaces the whole file that AddServer wrote for VARNIX-SRV1, so AddJobs must run
    // after it. The server then reads Busy instead of Idle, with the jobs listed.
    QString text = QStringLiteral(
        "[System]\r\nSystemDesc=Varnix Server\r\nSystemStatus=Busy\r\nDriveSpace=2048\r\n");
    // Writes an index section with keys counted from 0, such as Job0=WORKSTATION7_Brochure. Each
    // value is the name of a section that the next lambda writes.
    auto list = [&](const char* section, const auto& jobs) {
        text += QStringLiteral("[%1]\r\n").arg(QLatin1String(section));
        int i = 0;
        for (const Job& job : jobs) text += QStringLiteral("Job%1=%2\r\n").arg(i++).arg(job.id);
    };
    list("JobList", current);
    list("CompletedJobs", completed);
    // Writes one section per job, named by its full id. The id is split at its first underscore:
    // "WORKSTATION7_Price list" gives ClientID WORKSTATION7 and JobID "Price list". The texts fill
    // %1 to %6 in a single call, then the numbers fill %7 to %10 in order. DiscsAhead takes five
    // discs for a job ahead, so the waiting job with 1 ahead gets 5.
    auto sections = [&](const auto& jobs) {
        for (const Job& job : jobs) {
            const QString id = QLatin1String(job.id);
            text +=
                QStringLiteral(
                    "[%1]\r\nJobID=%2\r\nClientID=%3\r\nCurrentStatus=%4\r\n"
                    "TimeCreated=2026-12-15 09:00:00\r\nTimeStarted=%5\r\n"
                    "TimeCompleted=%6\r\nJobsAhead=%7\r\nDiscsAhead=%8\r\n"
                    "DiscsRemaining=%9\r\nGoodDiscs=%10\r\nBadDiscs=0\r\n")
                    .arg(id, id.section('_', 1), id.section('_', 0, 0), QLatin1String(job.status),
                         QLatin1String(job.started), QLatin1String(job.completed))
                    .arg(job.ahead)
                    .arg(job.ahead * 5)
                    .arg(job.remaining)
                    .arg(job.good);
        }
    };
    sections(current);
    sections(completed);
    WriteFile(QStringLiteral("%1/VARNIX-SRV1/VarnixJobsNW/Status/QZSTATUS.TXT").arg(root),
              text.toUtf8());
}

// Counts pictures that could not be made. The run goes on after a failure, and main turns the
// count into the exit code.
int failures = 0;

// A file of that size that takes no room on the disc; its path.
std::string MakeFile(const QString& path, qint64 bytes) {
    // The size comes from resize with no data written, so large files cost little on file systems
    // that support sparse files. The path is returned even when the file could not be opened.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.resize(bytes);
    return path.toStdString();
}

// Set once in main before the first Save and empty for the light palette: "status" becomes
// window_status.png or window_status_dark.png.
QString suffix;  // after each file's name: the palette's

// Pending events run first, so that layout and updates caused by the calls before are in the
// picture. The grab holds the client area alone; Framed adds a drawn title bar and border unless
// frame is false.
void Save(QWidget* window, const QString& out, const char* name, bool frame = true) {
    QApplication::processEvents();
    const QPixmap client = window->grab();
    const QImage image =
        frame ? Framed(client, window->windowTitle(), window->font()) : client.toImage();
    const QString file =
        QDir(out).filePath(QStringLiteral("window_%1%2.png").arg(QLatin1String(name), suffix));
    if (!image.save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        ++failures;
        return;
    }
    std::printf("%s  %dx%d px\n", qPrintable(file), image.width(), image.height());
}

// No real pointer is over the window, so the enter event is made by hand at a point inside the
// button. sendEvent delivers it before returning, and the next Save sees the hovered look.
void Hover(QWidget* button) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(button, &enter);
}

}  // namespace

// Builds the network in a temporary folder, sets up style and palette, then opens the windows one
// after another and saves them. The folder goes when temp is destroyed at the end. Returns 0 when
// all pictures were made, 2 for an unknown palette and 1 for other failures.
int main(int argc, char** argv) {
    QTemporaryDir temp;
    if (!temp.isValid()) return 1;
    const QString root = temp.filePath(QStringLiteral("network"));
    QDir().mkpath(root);
    // Points the program at the made-up network; the server searches below depend on it.
    qputenv("VARNIX_NETWORK_ROOT", root.toLocal8Bit());
    AddServer(root, "VARNIX-SRV1", "Idle", 2048);
    AddServer(root, "VARNIX-SRV2", "Burning", 913);
    // A computer without a status file, so the network also holds something that is not a server.
    QDir().mkpath(root + QStringLiteral("/WORKSTATION7"));
    AddJobs(root);

    QApplication app(argc, argv);
    QString out = QStringLiteral("docs/screenshots");
    QString styleName = QStringLiteral("Fusion");
    QString paletteName = QStringLiteral("light");
    const QStringList args = app.arguments();
    // An argument that isn't one of the two options with a value names the output folder; the last
    // one given counts.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--style") && i + 1 < args.size()) {
            styleName = args[++i];
        } else if (args[i] == QLatin1String("--palette") && i + 1 < args.size()) {
            paletteName = args[++i];
        } else {
            out = args[i];
        }
    }
    // create returns null for an unknown style name, and the application then keeps the style it
    // has.
    if (QStyle* style = QStyleFactory::create(styleName)) QApplication::setStyle(style);
    res::UseOutlinedControls();
    // Light changes neither palette nor suffix. An unknown name ends the run before the output
    // folder is created.
    if (paletteName == QLatin1String("dark") || paletteName == QLatin1String("high-contrast")) {
        const bool dark = paletteName == QLatin1String("dark");
        QApplication::setPalette(res::ThemePalette(
            dark ? res::Theme::Dark : res::Theme::HighContrast, QApplication::palette()));
        suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_high_contrast");
    } else if (paletteName != QLatin1String("light")) {
        std::fprintf(stderr, "unknown palette %s\n", qPrintable(paletteName));
        return 2;
    }
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out));
        return 1;
    }

    // The services hold plain pointers to these two, so they are declared first and outlive every
    // dialog in main.
    QuietUi ui;
    NoWait clock;
    WizardServices services;
    services.ui = &ui;
    services.clock = &clock;
    // Settings live in the temporary folder, so the user's own are neither shown in the pictures
    // nor changed.
    services.settingsPath = temp.filePath(QStringLiteral("VarnixClient.ini")).toStdString();
    // A fixed name keeps the pictures the same whichever machine makes them.
    services.computerName = [] { return std::optional<std::string>("WORKSTATION7"); };
    platform::WriteProfileString(kSharedFolderSection, "Computer", "\\\\VARNIX-SRV1",
                                 services.settingsPath);

    // A saved data job with a few files, to fill the pages.
    const std::string jobPath = temp.filePath(QStringLiteral("Brochure.qjb")).toStdString();
    {
        JobDescription job = ZeroJob();
        Files none;
        // The reset comes before the fields are set, so nothing it fills in can replace them.
        ResetJob(job, none, services.settingsPath);
        SetField(job.Server, "\\\\VARNIX-SRV1");
        SetField(job.ShareFolder, kShareFolder);
        SetField(job.ClientID, "WORKSTATION7");
        SetField(job.JobID, "Brochure");
        // Real files (sparse), so that the files page shows their sizes.
        const QString brochure = temp.filePath(QStringLiteral("Brochure"));
        // The photos are 46 and 36 MiB. They are not listed in the job themselves: the job names
        // their folder, which adds up to 82 MiB.
        MakeFile(brochure + "/photos/harbour.jpg", 48234496);
        MakeFile(brochure + "/photos/lighthouse.jpg", 37748736);
        const Files files = {MakeFile(brochure + "/brochure.pdf", 2411724),
                             (brochure + "/photos").toStdString(),
                             MakeFile(brochure + "/readme.txt", 5120)};
        SaveJobFileTo(jobPath, job, files, ui);
    }

    {
        // One wizard is walked through its pages, and each picture relies on the state the calls
        // before it left. The order of these steps therefore matters. It is shown with show rather
        // than exec, so control stays here.
        CWizardDlg wizard(services);
        wizard.show();
        Save(&wizard, out, "wizard_job_type");
        Hover(wizard.Button(CWizardDlg::kDataButton));
        Save(&wizard, out, "wizard_job_type_hover");
        // Undoes the Hover above, so that the button does not stay lit.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(wizard.Button(CWizardDlg::kDataButton), &leave);

        wizard.OnJobType(Data);
        Save(&wizard, out, "wizard_files_empty");
        // Leaves the empty job behind before the saved one is loaded.
        wizard.OnStartOver();
        wizard.LoadJob(jobPath);
        // Save handles just the events already pending, so sizes still being worked out would be
        // absent from the picture.
        wizard.FilesPage().WaitForSizes();
        Save(&wizard, out, "wizard_files");
        wizard.OnNext();
        Save(&wizard, out, "wizard_print");
        // The label typed in, as a user would.
        if (auto* text =
                res::ControlAs<QPlainTextEdit>(&wizard.PrintPage(), CPrintPage::kLabelText))
            text->insertPlainText(QStringLiteral("Brochure 2026\nAnna's photos"));
        Save(&wizard, out, "wizard_print_text");
        wizard.OnNext();
        Save(&wizard, out, "wizard_submit");
        {
            // No copy is running: the figures are set by hand to 275 of 700 MiB, about 39 percent,
            // and 4 of 12 files.
            CCopyProgressDlg progress(&wizard);
            platform::CopyProgress state;
            state.bytesTotal = 734003200;
            state.bytesDone = 288358400;
            state.filesTotal = 12;
            state.filesDone = 4;
            state.currentFile = "/home/anna/Brochure/photos/beach.jpg";
            // Show with a capital hands over the figures; show below is Qt's and makes the dialog
            // visible.
            progress.Show(state);
            progress.show();
            Save(&progress, out, "copy_progress");
            progress.hide();
        }
        // The print-only job begins from a fresh start, so the files and label of the data job
        // don't carry over. One OnNext after OnPrintOnly reaches the submit picture.
        wizard.OnStartOver();
        wizard.OnPrintOnly();
        wizard.OnNext();
        Save(&wizard, out, "wizard_submit_print_only");
        wizard.hide();
    }
    {
        // A copy, so that the changed startThread applies to this dialog alone. The task runs on
        // the calling thread and is finished when startThread returns; true reports it as started.
        WizardServices here = services;
        // The status file read here and now, so the picture has its rows.
        here.startThread = [](const std::function<void()>& task) {
            task();
            return true;
        };
        CStatusDlg status(here);
        // The job is filled in before show, so the dialog already knows its server when it
        // appears.
        SetField(status.Job().Server, "\\\\VARNIX-SRV1");
        SetField(status.Job().ShareFolder, kShareFolder);
        SetField(status.Job().ClientID, "WORKSTATION7");
        status.show();
        Save(&status, out, "status");
        status.hide();
    }
    {
        // The dialog gets a job of its own, with a volume name and verification set, so the
        // picture shows filled-in options.
        COptionsDlg options(services);
        JobDescription job = ZeroJob();
        Files none;
        ResetJob(job, none, services.settingsPath);
        SetField(job.Server, "\\\\VARNIX-SRV1");
        SetField(job.Options.VolumeName, "BROCHURE");
        job.Options.VerifyDisc = 1;
        options.Job() = job;
        options.show();
        Save(&options, out, "options");
        options.hide();
    }
    // The search waits for its probe threads in real time.
    WizardServices listServices = services;
    // With NoWait the waits would pass in no time and the search could end before its threads had
    // answered. The null pointer takes that clock away.
    listServices.clock = nullptr;
    {
        CServerListDlg list(listServices);
        // Set before show, since it selects how the dialog fills its list: 1 here for the search,
        // 0 in the next block for the plain list.
        list.ProbeServers = 1;
        list.show();
        // The list may be absent or empty if nothing was found; otherwise its first row is
        // selected for the picture.
        if (list.List() && list.List()->topLevelItemCount() > 0) {
            list.List()->topLevelItem(0)->setSelected(true);
        }
        Save(&list, out, "server_search");
        list.hide();
    }
    {
        CServerListDlg list(listServices);
        list.ProbeServers = 0;
        list.show();
        Save(&list, out, "server_list");
        list.hide();
    }
    {
        // Nothing found: the list says where it looked (here the default root).
        qputenv("VARNIX_NETWORK_ROOT", "/mnt/varnix");
        CServerListDlg list(listServices);
        list.ProbeServers = 1;
        list.show();
        Save(&list, out, "server_search_empty");
        list.hide();
        // Puts the made-up network back for whatever runs after this block.
        qputenv("VARNIX_NETWORK_ROOT", root.toLocal8Bit());
    }
    {
        CSearchDlg search;
        search.show();
        Save(&search, out, "search");
        search.hide();
    }
    {
        CAboutDlg about;
        about.show();
        Save(&about, out, "about");
        about.hide();
    }
    // The splash needs this permission, which the client's start gives from its command line; here
    // it is given by hand.
    EnableSplash(true);
    if (ShowSplash(CWizardDlg::kSplashMs, CWizardDlg::kSplashBitmap, nullptr)) {
        // Saved without a frame, as a splash has no title bar. Shown is used only after ShowSplash
        // has succeeded.
        Save(CSplashWnd::Shown(), out, "splash", false);
        CSplashWnd::Shown()->HideSplashWindow();
    } else {
        std::fprintf(stderr, "the splash could not be shown\n");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
