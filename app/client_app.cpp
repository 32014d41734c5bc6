#include "app/client_app.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>  // qt_user_interface.h keeps a QPointer<QWidget>
#include <filesystem>

#include "app/command_line.h"
#include "controls/splash_wnd.h"
#include "dialogs/qt_user_interface.h"
#include "dialogs/smb_password_dlg.h"
#include "dialogs/status_dlg.h"
#include "job/names.h"
#include "platform/process.h"
#include "platform/system.h"
#include "res/contrast.h"
#include "res/outline_style.h"
#include "server/settings.h"

namespace varnix {

namespace {

// The window that takes a path may have been started elsewhere.
std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

constexpr int kHandoverRetryMs = 300;

// What this start hands to the window open already.
Handover HandoverOf(const ClientCommandLine& line) {
    Handover handover;
    for (const std::string& file : line.files)
        handover.files << QString::fromStdString(AbsolutePath(file));
    static const char* const kTypes[] = {"data", "audio", "image", ""};
    if (line.OpensFile()) {
        handover.type = QStringLiteral("job");
    } else if (line.jobType) {
        handover.type = QString::fromLatin1(kTypes[*line.jobType]);
    }
    // Wayland's token, else the X startup notification's: the window may come forward.
    handover.token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    if (handover.token.isEmpty()) handover.token = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    return handover;
}

}  // namespace

HandedFiles HandedFilesOf(const ClientCommandLine& line) {
    std::vector<std::string> paths;
    for (const std::string& file : line.files) paths.push_back(AbsolutePath(file));
    return SortHandedFiles(paths, line.jobType);
}

void ReceiveHandover(CWizardDlg& wizard, const Handover& handover) {
    // A question or dialog of the program is open: the files wait for it.
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != &wizard) {
        QPointer<CWizardDlg> alive(&wizard);
        QTimer::singleShot(kHandoverRetryMs, &wizard, [alive, handover] {
            if (alive) ReceiveHandover(*alive, handover);
        });
        return;
    }
    if (!handover.token.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", handover.token.toUtf8());
    wizard.showNormal();
    wizard.raise();
    wizard.activateWindow();
    std::vector<std::string> paths;
    for (const QString& file : handover.files) paths.push_back(file.toStdString());
    if (handover.type == QLatin1String("job")) {
        if (!paths.empty()) wizard.OpenHandedJob(paths.front());
        return;
    }
    std::optional<JobType> asked;
    if (handover.type == QLatin1String("data")) asked = Data;
    if (handover.type == QLatin1String("audio")) asked = Audio;
    if (handover.type == QLatin1String("image")) asked = Image;
    if (paths.empty() && !asked) return;
    wizard.TakeHandedFiles(SortHandedFiles(paths, asked));
}

bool RunClient(const QStringList& arguments, const WizardServices& services, OneWindow* one) {
    const ClientCommandLine line = ParseClientCommandLine(arguments);
    EnableSplash(line.showSplash);

    WizardServices used = services;
    QtUserInterface qtUi;
    if (!used.ui) used.ui = &qtUi;
    // A write beyond a file-size limit then fails and is cleaned up like any
    // other, and what a killed run left behind goes.
    platform::IgnoreFileSizeSignal();
    (void)platform::RemoveStaleTemporaries(used.GetSettingsPath());  // tried again next start
    // A share that refuses a guest asks for a password wherever it is read.
    SmbPasswordDialog::InstallAsker();

    if (!line.statusServer.empty()) {
        // The name becomes a path below the network root.
        const auto server = ServerFromUserText(line.statusServer);
        if (!server) {
            used.ui->Message(NotServerNameMessage(line.statusServer) + ".", "Error",
                             platform::Buttons::Ok);
            return false;
        }
        CStatusDlg dialog(used);
        JobDescription& job = dialog.Job();
        job = ZeroJob();
        SetField(job.Server, *server);
        SetField(job.ShareFolder, kShareFolder);
        const auto computer = used.computerName ? used.computerName() : platform::ComputerName();
        SetField(job.ClientID, computer ? *computer : std::string(kUnknown));
        dialog.exec();
        return false;
    }

    CWizardDlg wizard(used);
    // Boxes asked for outside any dialog of its own belong to the wizard.
    qtUi.SetOwner(&wizard);
    if (line.OpensFile()) wizard.SetStartJob(line.fileName);
    if (line.HandsFiles() || line.jobType) wizard.SetStartFiles(HandedFilesOf(line));
    if (one) {
        QObject::connect(one, &OneWindow::handed, &wizard, [&wizard](const Handover& handover) {
            ReceiveHandover(wizard, handover);
        });
    }
    wizard.exec();
    return false;
}

CClientApp::CClientApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("VarnixClient"));
    // Lets the desktop match the windows to the menu entry (and its icon).
    setDesktopFileName(QStringLiteral(VARNIX_APP_ID));
    // KDE's colour scheme comes with the platform's palette; GTK's dark
    // preference does not with Qt 6.4, so it is taken here.
    // (Set only then: a palette set here no longer follows the platform's.)
    if (res::GtkPrefersDark()) setPalette(res::DesktopPalette(palette()));
    res::UseOutlinedControls();
}

CClientApp::~CClientApp() = default;

bool CClientApp::InitInstance() {
    const QStringList given = arguments().mid(1);
    const ClientCommandLine line = ParseClientCommandLine(given);
    OneWindow one;
    const bool opensWindow =
        line.statusServer.empty() && !line.newWindow &&
        (line.command == ClientCommandLine::ShellCommand::FileNew || line.OpensFile());
    // The window of the session takes this start's files and comes forward.
    if (opensWindow && !one.Claim() && OneWindow::HandOver(HandoverOf(line))) return false;
    return RunClient(given, {}, &one);
}

}  // namespace varnix
