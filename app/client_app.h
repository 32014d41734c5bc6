#pragma once

#include <QApplication>
#include <QStringList>

#include "app/command_line.h"
#include "app/one_window.h"
#include "app/wizard_dlg.h"

namespace varnix {

// The files of the command line, made absolute (the window that takes them may
// run elsewhere), sorted for the job they make.
HandedFiles HandedFilesOf(const ClientCommandLine& line);

// The start of the program: the command line, the splash's permission, the
// wizard run modally. Always false: the program ends once the wizard has closed.
// With one, files that later starts hand over reach the wizard.
bool RunClient(const QStringList& arguments, const WizardServices& services = {},
               OneWindow* one = nullptr);

// What a later start hands over, wherever it is taken: a job file opened, or
// files for a job; then the window comes to the front. While another dialog
// of the program is open, it waits until that one is closed.
void ReceiveHandover(CWizardDlg& wizard, const Handover& handover);

// The application object: there is exactly one, and it holds nothing of its own.
class CClientApp : public QApplication {
    Q_OBJECT
  public:
    CClientApp(int& argc, char** argv);
    ~CClientApp() override;

    // The whole start of the program, with the program's arguments (Qt's own
    // switches taken out). Always false.
    bool InitInstance();
};

}  // namespace varnix
