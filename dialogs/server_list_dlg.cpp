/*
 * Fills a list with servers or machines and turns the selected row into a server name. Create
 * builds the controls and fills the list before the dialog appears, in one of two ways chosen by
 * ProbeServers. The search keeps its finds in table_ and shows them row by row, so a row's index
 * is also the index in that table. The plain list keeps only the row texts, from which OnSelect
 * makes the name. Select is enabled only while a row is selected.
 */
#include "dialogs/server_list_dlg.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/paths.h"
#include "platform/smb.h"
#include "res/dialog_builder.h"
#include "res/off_thread.h"
#include "res/strings.h"
#include "res/system_text.h"
#include "server/settings.h"
#include "server/status.h"

namespace varnix {

namespace {
// Counts the bytes of the name without the two leading backslashes.
constexpr int kMachineNameMax = 99;

// Where the search looked, so that an empty list tells what to mount or name.
QString NothingFoundText(bool servers) {
    const QString what = servers ? QStringLiteral("No Varnix server was found")
                                 : QStringLiteral("No machine was found");
    if (platform::SmbChosen()) {
        return what + QStringLiteral(
                          " among the SMB machines named in $VARNIX_SMB_SERVERS "
                          "(SmbServers in the settings file) and those Avahi "
                          "announces on the network.");
    }
    const QString root = QString::fromStdString(platform::NetworkRoot());
    if (!servers) return what + QStringLiteral(" in the network root %1.").arg(root);
    // "%1" stands twice in this text and arg replaces both: with the root /mnt/net the user reads
    // /mnt/net/NAME/VarnixJobsNW.
    return what + QStringLiteral(
                      " in the network root %1: each server's share is a folder "
                      "%1/NAME/VarnixJobsNW.")
                      .arg(root);
}
}  // namespace

// Starts as "Unknown", so Result has a defined value even before a choice.
CServerListDlg::CServerListDlg(const DialogServices& services, QWidget* parent)
    : QDialog(parent), services_(services), result_(kUnknown) {}

CServerListDlg::~CServerListDlg() = default;

bool CServerListDlg::Create() {
    if (created_) return true;
    created_ = true;
    res::BuildDialog(kTemplate, this);
    list_ = res::ControlAs<QTreeWidget>(this, kList);
    if (auto* select = res::ControlAs<QPushButton>(this, kSelectButton)) {
        connect(select, &QPushButton::clicked, this, &CServerListDlg::OnSelect);
    }
    if (auto* cancel = res::ControlAs<QPushButton>(this, kCancelButton)) {
        connect(cancel, &QPushButton::clicked, this, &CServerListDlg::reject);
    }
    // Called from here and not from the constructor, where a derived class's override of this
    // virtual method would not be reached.
    return OnInitDialog();
}

bool CServerListDlg::OnInitDialog() {
    res::SetTextFromStringTable(1183, res::Control(this, kSelectButton));
    res::SetTextFromStringTable(1184, res::Control(this, kCancelButton));
    res::SetTextFromStringTable(1180, this);
    res::SetTextFromStringTable(1182, res::Control(this, kLabel));
    if (!list_) return true;
    list_->clear();
    // Clicks on the header do nothing. The rows must keep the order of table_, because OnSelect
    // looks the server up by its row index.
    list_->header()->setSectionsClickable(false);
    if (ProbeServers) {
        FillWithServers();
    } else {
        FillWithMachines();
    }
    AfterFill();
    // The keyboard starts on the first control, not on the default button.
    res::FocusFirstControl(this);
    return true;
}

void CServerListDlg::AfterFill() {
    // Connected after the filling, so adding rows does not trigger it; the call at the end of this
    // method sets the button's first state.
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &CServerListDlg::UpdateSelect);
    if (QTreeWidgetItem* first = list_->topLevelItem(0)) {
        // Enter at once takes the first server, never "Unknown".
        list_->setCurrentItem(first);
    } else {
        emptyNote_ = new QLabel(NothingFoundText(ProbeServers != 0), list_->viewport());
        emptyNote_->setWordWrap(true);
        emptyNote_->setAlignment(Qt::AlignCenter);
        // Where the list is too small for the whole note, the tooltip still shows it in full.
        emptyNote_->setToolTip(emptyNote_->text());
        // Laid out in the list's viewport, so it keeps to whatever room the list has.
        auto* layout = new QVBoxLayout(list_->viewport());
        layout->setContentsMargins(6, 4, 6, 4);
        layout->addWidget(emptyNote_);
    }
    UpdateSelect();
}

void CServerListDlg::UpdateSelect() {
    if (QWidget* select = res::Control(this, kSelectButton))
        select->setEnabled(list_ && !list_->selectedItems().isEmpty());
}

void CServerListDlg::FillWithServers() {
    // Three equal columns: a width of 301 gives 100 each, with the odd pixel left over.
    const int third = list_->contentsRect().width() / 3;
    list_->setColumnCount(3);
    list_->setHeaderLabels(
        {QStringLiteral("Server"), QStringLiteral("Status"), QStringLiteral("Drive Space")});
    QTreeWidgetItem* header = list_->headerItem();
    header->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    header->setTextAlignment(1, Qt::AlignCenter);
    header->setTextAlignment(2, Qt::AlignCenter);
    for (int column = 0; column < 3; ++column) list_->setColumnWidth(column, third);

    // The search takes seconds to minutes; meanwhile the search window must
    // paint, which it cannot while this thread probes.
    const int retries = ReadServerSearchRetry(services_.GetSettingsPath());
    res::WindowThreadUi ui(services_.GetUi());
    platform::Network& network = services_.GetNetwork();
    platform::Clock& clock = services_.GetClock();
    const ThreadStarter startThread = services_.GetThreadStarter();
    // The lambda captures the locals above by reference. That works because Wait comes back with
    // the result, so the search has ended before they go out of scope.
    table_ = res::OffThread().Wait(
        [&] { return FindServers(kTableCapacity, retries, network, clock, ui, startThread); });
    for (const std::string& server : table_.servers) {
        // Each status file is read after the search, in the window's own thread, so a slow share
        // holds up the windows here.
        const ServerSummary summary = ReadServerSummary(server);
        auto* row = new QTreeWidgetItem(list_);
        row->setText(0, QString::fromStdString(server));
        // Whatever the error, the cell shows the same short text, and the error's own words go
        // into the tooltip. The drive space is filled in either way.
        if (summary.error.empty()) {
            row->setText(1, res::FromSystem(summary.status));
        } else {
            row->setText(1, QStringLiteral("Status file too big"));
            row->setToolTip(1, res::FromSystem(summary.error));
        }
        row->setText(2, QString::number(summary.driveSpace));
        row->setTextAlignment(1, Qt::AlignCenter);
        row->setTextAlignment(2, Qt::AlignCenter);
    }
}

void CServerListDlg::FillWithMachines() {
    list_->setColumnCount(1);
    list_->setHeaderLabels({QStringLiteral("Server")});
    list_->headerItem()->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    list_->setColumnWidth(0, list_->contentsRect().width());
    // The rows hold bare names, and table_ stays empty in this mode; OnSelect adds the
    // backslashes.
    for (const std::string& machine : ListAllMachines(services_.GetNetwork(), services_.GetUi())) {
        auto* row = new QTreeWidgetItem(list_);
        row->setText(0, QString::fromStdString(machine));
    }
}

void CServerListDlg::OnSelect() {
    const QList<QTreeWidgetItem*> selected =
        list_ ? list_->selectedItems() : QList<QTreeWidgetItem*>();
    // Without a selection the mark is -1. OnSelect still ends with OK then, and the result is
    // "Unknown".
    const int mark = selected.isEmpty() ? -1 : list_->indexOfTopLevelItem(selected.first());
    if (mark < 0) {
        result_ = kUnknown;
    } else if (ProbeServers) {
        // The table already holds the full name, so nothing is put in front. The bounds test gives
        // "Unknown" for a row that has no entry.
        result_ = static_cast<std::size_t>(mark) < table_.servers.size()
                      ? table_.servers[static_cast<std::size_t>(mark)]
                      : std::string(kUnknown);
    } else {
        const std::string name = list_->topLevelItem(mark)->text(0).toStdString();
        // A name of 120 bytes is cut to 99, which makes 101 with the two backslashes.
        result_ = "\\\\" + name.substr(0, kMachineNameMax);
    }
    QDialog::accept();
}

void CServerListDlg::reject() {
    // Clears an earlier choice, so a cancelled dialog does not hand out an old server.
    result_ = kUnknown;
    QDialog::reject();
}

int CServerListDlg::exec() {
    // Filling comes first, so the search is over before the dialog becomes modal and its event
    // loop starts. The second Create, from setVisible, then returns at once.
    Create();
    return QDialog::exec();
}

void CServerListDlg::open() {
    Create();
    QDialog::open();
}

void CServerListDlg::setVisible(bool visible) {
    // Only showing builds the dialog: hiding one that was never shown must not start a search.
    if (visible) Create();
    QDialog::setVisible(visible);
}

}  // namespace varnix
