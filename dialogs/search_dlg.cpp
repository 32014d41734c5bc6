/*
 * Offers two ways to choose a server, a search that probes the network behind a notice window and
 * a plain list whose pick is checked for a status file. Both run CServerListDlg and hand the
 * choice back without storing it; SaveServerChoice is the separate step that writes it to the
 * settings file.
 */
#include "dialogs/search_dlg.h"

#include <QCoreApplication>

#include "dialogs/server_list_dlg.h"
#include "platform/profile.h"
#include "res/dialog_builder.h"
#include "res/strings.h"
#include "server/settings.h"
#include "server/status.h"

namespace varnix {

CSearchDlg::CSearchDlg(QWidget* parent) : QDialog(parent) {}

CSearchDlg::~CSearchDlg() = default;

bool CSearchDlg::Create() {
    if (created_) return true;
    created_ = true;
    if (!res::BuildDialog(kTemplate, this)) return false;
    res::SetTextFromStringTable(1179, this);
    res::SetTextFromStringTable(1185, res::Control(this, kSearchingText));
    res::SetTextFromStringTable(1186, res::Control(this, kPatienceText));
    return true;
}

void CSearchDlg::ShowNow() {
    show();
    raise();
    // Lets the window system put the window up before the long work starts. User input stays in
    // the queue, so no click can start something else in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

void CSearchDlg::setVisible(bool visible) {
    // show() arrives here too, so the controls exist before the first paint.
    if (visible) Create();
    QDialog::setVisible(visible);
}

std::optional<std::string> RunServerSearch(QWidget* parent, const DialogServices& services) {
    // At the first start the wizard is not on the screen yet: centred on it,
    // the dialogs would sit in the screen's corner; on their own they are centred.
    if (parent && !parent->isVisible()) parent = nullptr;
    CSearchDlg search(parent);
    if (!search.Create()) return std::nullopt;
    search.ShowNow();

    std::optional<std::string> chosen;
    {
        // exec fills the list before showing it, and that filling is the search itself. The search
        // window therefore has to be up already, and it stays up until the choice is made.
        CServerListDlg list(services, parent);
        list.ProbeServers = 1;
        if (list.exec() == QDialog::Accepted) chosen = list.Result();
    }
    // done() and not reject(), which this class overrides to do nothing: the window would stay
    // open.
    search.done(QDialog::Rejected);
    return chosen;
}

std::optional<std::string> PickServerByHand(QWidget* parent, const DialogServices& services) {
    CServerListDlg list(services, parent);
    list.ProbeServers = 0;
    if (list.exec() != QDialog::Accepted) return std::nullopt;
    const std::string server = list.Result();
    if (HasStatusFile(server)) return server;
    services.GetUi().Message(server +
                                 " does not have the Varnix Server installed.\n\nIf this is the "
                                 "desired server please install and run Varnix Server on this "
                                 "machine and then attempt to retry.",
                             "Not a Varnix Server", platform::Buttons::Ok);
    return std::nullopt;
}

// A failed write is reported only to the user, not to the caller, who goes on with the new server
// for this run.
void SaveServerChoice(const std::string& server, const DialogServices& services) {
    if (SaveCurrentServer(server, services.GetSettingsPath())) return;
    services.GetUi().Message(
        "The server " + server + " is used now, but the settings file " +
            platform::ProfileLocalPath(services.GetSettingsPath()) +
            " cannot be written, so it will not be chosen the next time the program starts.",
        "Warning", platform::Buttons::Ok);
}

}  // namespace varnix
