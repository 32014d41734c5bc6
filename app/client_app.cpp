#include "app/client_app.h"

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

HandedFiles HandedFilesOf(const ClientCommandLine& line) {
    std::vector<std::string> paths;
    for (const std::string& file : line.files) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(file, error);
        paths.push_back(error ? file : absolute.lexically_normal().string());
    }
    return SortHandedFiles(paths, line.jobType);
}

bool RunClient(const QStringList& arguments, const WizardServices& services) {
    const ClientCommandLine line = ParseClientCommandLine(arguments);
    EnableSplash(line.showSplash);

    WizardServices used = services;
    QtUserInterface qtUi;
    if (!used.ui) used.ui = &qtUi;
    // A write beyond a file-size limit then fails and is cleaned up like any
    // other, and what a killed run left behind goes.
    platform::IgnoreFileSizeSignal();
    platform::RemoveStaleTemporaries(used.GetSettingsPath());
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

bool CClientApp::InitInstance() { return RunClient(arguments().mid(1)); }

}  // namespace varnix
