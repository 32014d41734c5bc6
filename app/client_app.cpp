#include "app/client_app.h"

#include <QWidget>  // qt_user_interface.h keeps a QPointer<QWidget>

#include "app/command_line.h"
#include "controls/splash_wnd.h"
#include "dialogs/qt_user_interface.h"
#include "platform/process.h"

namespace varnix {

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

    CWizardDlg wizard(used);
    if (line.OpensFile()) wizard.SetStartJob(line.fileName);
    wizard.exec();
    return false;
}

CClientApp::CClientApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("VarnixClient"));
    // Lets the desktop match the windows to the menu entry (and its icon).
    setDesktopFileName(QStringLiteral(VARNIX_APP_ID));
}

CClientApp::~CClientApp() = default;

bool CClientApp::InitInstance() { return RunClient(arguments().mid(1)); }

}  // namespace varnix
