/*
 * Shows a print server's state, its job list and one job's details, all taken from a status file
 * that is read on another thread. The timer, the filter, the list and the server buttons touch no
 * file themselves: they call Request() with the parts to refresh, StartRead() fetches a snapshot,
 * and OnReadDone() puts it on the controls. wanted_ collects the parts asked for during a read,
 * and generation_ tells a read of the current server from one begun before the server changed.
 * Create() has to run before the controls are used, and the job has to be filled in before that.
 */
#include "dialogs/status_dlg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTimerEvent>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "dialogs/search_dlg.h"
#include "res/dialog_builder.h"
#include "res/grow_layout.h"
#include "res/off_thread.h"
#include "res/strings.h"
#include "res/system_text.h"
#include "res/tooltips.h"
#include "server/abort.h"
#include "server/settings.h"

namespace varnix {

namespace {

constexpr int kNameColumn = 0;
constexpr int kClientColumn = 1;
constexpr int kStatusColumn = 2;
constexpr int kKeyRole = Qt::UserRole;  // name column: the job's key as the server wrote it
constexpr char kFilterTip[] = "Chooses which of the server's jobs the list shows.";

// Takes the array itself, not a pointer, so the field's size N reaches GetField() and a bare char
// pointer does not compile.
template <std::size_t N>
QString Text(const char (&field)[N]) {
    return res::FromSystem(GetField(field));
}

// A null item gives an empty key; ShowDetails() counts on this when the list has no row.
std::string KeyOf(const QTreeWidgetItem* item) {
    return item ? item->data(kNameColumn, kKeyRole).toByteArray().toStdString() : std::string();
}

}  // namespace

// Builds no control yet. Create() does that when the dialog is first run or shown, which leaves
// the caller time to fill Job() and set a status reader.
CStatusDlg::CStatusDlg(const DialogServices& services, QWidget* parent)
    : QDialog(parent), services_(services), reads_(services_.startThread) {}

CStatusDlg::~CStatusDlg() = default;

// Reached from exec(), open() and setVisible(), often more than once for one opening: exec() calls
// it, then the base class shows the dialog and setVisible() calls it again. created_ is set before
// the building starts, so a nested call returns at once.
bool CStatusDlg::Create() {
    if (created_) return true;
    created_ = true;
    if (!res::BuildDialog(kTemplate, this)) return false;
    list_ = res::ControlAs<QTreeWidget>(this, kJobList);
    filter_ = res::ControlAs<QComboBox>(this, kFilter);

    // A button the template does not have is passed over, so its handler stays unconnected.
    auto onClick = [this](int id, void (CStatusDlg::*handler)()) {
        if (auto* button = res::ControlAs<QPushButton>(this, id))
            connect(button, &QPushButton::clicked, this, handler);
    };
    onClick(kCloseButton, &CStatusDlg::reject);
    onClick(kAbortButton, &CStatusDlg::OnAbort);
    onClick(kServerLogButton, &CStatusDlg::OnServerLog);
    onClick(kFindServerButton, &CStatusDlg::OnFindServer);
    onClick(kBrowseButton, &CStatusDlg::OnBrowse);
    // activated comes only from the user's choice. The setCurrentIndex(0) in OnInitDialog()
    // therefore asks for no read of its own.
    if (filter_) connect(filter_, &QComboBox::activated, this, &CStatusDlg::OnFilterChanged);
    if (list_) {
        // A click that changes the row raises both this signal and the selection signal below. The
        // second Request() only adds its bit to wanted_ while the first one's read is running.
        connect(list_, &QTreeWidget::clicked, this, &CStatusDlg::OnListClick);
        // Keyboard and screen-reader users move the selection without clicking.
        connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
            // RefreshJobList() selects rows itself; without this test such a selection would start
            // another read of the status file.
            if (!updatingList_) OnListClick();
        });
    }
    return OnInitDialog();
}

bool CStatusDlg::OnInitDialog() {
    // The filter's number is also the search window's "This may take a few
    // minutes.": it says what it does instead, as tip and to a screen reader.
    res::EnableToolTips(this, [](int id) -> std::optional<QString> {
        if (id == kFilter) return QString::fromLatin1(kFilterTip);
        return res::StringTableTip(id);
    });
    // Screen readers say each value with its caption.
    constexpr std::pair<int, int> kCaptions[] = {{1136, kDriveSpace},    {1138, kCurrentStatus},
                                                 {1139, kTimeCreated},   {1140, kTimeStarted},
                                                 {1141, kTimeCompleted}, {1142, kJobsAhead},
                                                 {1143, kDiscsAhead},    {1144, kDiscsRemaining},
                                                 {1145, kGoodDiscs},     {1146, kBadDiscs}};
    for (auto [caption, value] : kCaptions) {
        if (auto* label = res::ControlAs<QLabel>(this, caption))
            label->setBuddy(res::Control(this, value));
        res::NameByLabel(res::Control(this, caption), res::Control(this, value));
        res::MakeFocusableField(res::Control(this, value));
    }
    // The server's state and line are read by keyboard too.
    for (int id : {kServerLine, kSystemStatus}) {
        res::NameByLabel(res::Control(this, kServerBox), res::Control(this, id));
        res::MakeFocusableField(res::Control(this, id));
    }
    res::OrderTabsByPlace(this);
    res::LetGrow(this);
    // The namespace is spelled out because the member StatusFilePath(), which takes no argument,
    // hides the free function here. The path is derived once, from the server in job_, and changes
    // afterwards only in ServerChanged().
    statusPath_ = varnix::StatusFilePath(GetField(job_.Server));

    if (list_) {
        // Whole pixels: a list 302 wide gets three columns of 100 and leaves 2 over.
        const int third = list_->contentsRect().width() / 3;
        list_->setColumnCount(3);
        list_->setHeaderLabels(
            {QStringLiteral("Job Name"), QStringLiteral("Client"), QStringLiteral("Status")});
        QTreeWidgetItem* header = list_->headerItem();
        header->setTextAlignment(kNameColumn, Qt::AlignLeft | Qt::AlignVCenter);
        header->setTextAlignment(kClientColumn, Qt::AlignLeft | Qt::AlignVCenter);
        header->setTextAlignment(kStatusColumn, Qt::AlignCenter);
        for (int column = 0; column < 3; ++column) list_->setColumnWidth(column, third);
        list_->header()->setSectionsClickable(false);
    }
    if (filter_) {
        filter_->clear();
        // The order carries meaning: PutRows() casts the entry's index to JobListFilter, so
        // entries and enumerators must change together.
        filter_->addItems({QStringLiteral("All Jobs"), QStringLiteral("Current Jobs"),
                           QStringLiteral("Completed Jobs"), QStringLiteral("My Jobs")});
        filter_->setCurrentIndex(0);
    }

    // The details are asked for by name because RefreshJobList() returns before showing them when
    // there is no job. This bit gets the fields filled for an empty list too.
    Request(kServerPart | kListPart | kDetailsPart);
    timerId_ = startTimer(kRefreshMs);

    if (const res::DialogTemplate* dialog = res::TemplateOf(this)) {
        for (const res::ControlDef& control : dialog->controls) {
            if (control.textString)
                res::SetTextFromStringTable(control.textString, res::Control(this, control.id));
        }
        res::SetTextFromStringTable(dialog->captionString, this);
    }
    if (filter_) filter_->setAccessibleDescription(QString::fromLatin1(kFilterTip));
    // The keyboard starts on the first control, not on the default button.
    res::FocusFirstControl(this);
    return true;
}

// ---- Events ----

void CStatusDlg::OnTimer() { Request(kServerPart | kListPart); }

// The details go along because a filter that leaves no job makes RefreshJobList() stop before it
// reaches them.
void CStatusDlg::OnFilterChanged() { Request(kListPart | kDetailsPart); }

// The row is not passed on: OnReadDone() looks up the selection when the result arrives. After two
// quick clicks during a slow read, the details are those of the second row.
void CStatusDlg::OnListClick() { Request(kDetailsPart); }

void CStatusDlg::OnAbort() {
    const int mark = SelectionMark();
    // -1 stands for no list as well as no selection, so list_ can be used below without a test.
    if (mark < 0) return;
    // The three texts go into a single arg() call, which replaces all markers in one pass: a job
    // name containing "%2" is shown as it is.
    const QTreeWidgetItem* row = list_->topLevelItem(mark);
    // The row selected may be another computer's job, picked when the dialog opened.
    const std::string question =
        QStringLiteral("Abort %1, sent by %2, %3?")
            .arg(row->text(kNameColumn), row->text(kClientColumn), row->text(kStatusColumn))
            .toStdString();
    // Only a clear Yes goes on; any other answer leaves the job alone.
    if (services_.GetUi().AskDefaultNo(question, "Alert") != platform::Answer::Yes) return;
    RequestAbort(KeyOf(row), job_, statusPath_, services_.GetUi(), services_.GetClock());
}

void CStatusDlg::OnServerLog() {
    // The viewer is watched for seconds to see whether it fails; the window
    // paints meanwhile.
    res::WindowThreadUi ui(services_.GetUi());
    // Copies, because the late report may run when job_ is gone together with the dialog.
    const std::string server = GetField(job_.Server);
    const std::string shareFolder = GetField(job_.ShareFolder);
    // xdg-open may give up on a log only after the watch: told then, even when
    // this dialog is gone.
    platform::UserInterface* lateUi = &services_.GetUi();
    // Captures the strings by value and no this. Only the user interface is held by pointer, so it
    // has to outlive the watch.
    auto late = [lateUi, server, shareFolder](const std::string& failure) {
        res::LaterOnWindowThread([lateUi, server, shareFolder, failure] {
            OfferServerLogCopy(failure, server, shareFolder, *lateUi);
        });
    };
    // The work uses this method's locals by reference and so has to end before the method returns.
    res::OffThread().Wait([&] { return OpenServerLog(server, shareFolder, ui, late); });
}

void CStatusDlg::OnFindServer() {
    if (const std::optional<std::string> server = RunServerSearch(this, services_))
        ServerChanged(*server);
    // Asked for after a cancelled search too. When a server was picked, ServerChanged() has
    // already cleared reading_, so this starts a read of the new path at once instead of waiting
    // for the old one.
    Request(kServerPart | kListPart | kDetailsPart);
}

void CStatusDlg::OnBrowse() {
    if (const std::optional<std::string> server = PickServerByHand(this, services_))
        ServerChanged(*server);
    Request(kServerPart | kListPart | kDetailsPart);
}

// Has to run before the Request() that follows a choice, because StartRead() copies statusPath_
// and generation_ as they are at that moment.
void CStatusDlg::ServerChanged(const std::string& server) {
    SetField(job_.Server, server);
    // Read back from the field rather than taken from the argument, so the path and the stored
    // choice match what job_ really holds.
    statusPath_ = varnix::StatusFilePath(GetField(job_.Server));
    SaveServerChoice(GetField(job_.Server), services_);
    serverChosen_ = true;
    // A read of the old server still under way says nothing about this one.
    ++generation_;
    // The old read may still be running on its thread. Example: it was started under generation 0,
    // the change makes generation_ 1, and the next Request() starts a second read under 1; when
    // the first reports 0, OnReadDone() drops it.
    reading_ = false;
    tooBigShown_ = false;
}

void CStatusDlg::timerEvent(QTimerEvent* e) {
    if (e->timerId() == timerId_) {
        OnTimer();
        return;
    }
    QDialog::timerEvent(e);
}

// Grown, the job list takes the room; the server's line and the job's box
// widen, the buttons keep to their edges, the Close row stays centred.
void CStatusDlg::Relayout() {
    static const std::vector<res::Anchor> anchors = [] {
        // The four numbers are the shares of the growth that the left, top, right and bottom edges
        // move by. If the dialog grows by 100 by 40, the job list (0, 0, 1, 1) keeps its top left
        // corner and gains 100 by 40, while Close (0.5, 1, 0.5, 1) keeps its size and moves 50
        // right and 40 down.
        std::vector<res::Anchor> a = {
            {kServerBox, 0, 0, 1, 0},
            {kServerLine, 0, 0, 1, 0},
            {1136, 1, 0, 1, 0},
            {kDriveSpace, 1, 0, 1, 0},
            {kFindServerButton, 1, 0, 1, 0},
            {kJobList, 0, 0, 1, 1},
            {kAbortButton, 1, 0, 1, 0},
            {kDetailsBox, 0, 1, 1, 1},
            {kServerLogButton, 0.5, 1, 0.5, 1},
            {kCloseButton, 0.5, 1, 0.5, 1},
        };
        for (int id :
             {1138, 1139, 1140, 1141, kCurrentStatus, kTimeCreated, kTimeStarted, kTimeCompleted})
            a.push_back({id, 0, 1, 0, 1});
        for (int id : {1142, 1143, 1144, 1145, 1146, kJobsAhead, kDiscsAhead, kDiscsRemaining,
                       kGoodDiscs, kBadDiscs})
            a.push_back({id, 1, 1, 1, 1});
        return a;
    }();
    const QSize growth = res::Growth(this);
    // Taken before anything is placed: the column scaling at the end needs the width from before
    // this growth.
    const int before = list_ ? list_->viewport()->width() : 0;
    res::PlaceGrown(this, growth, anchors);
    // The "Jobs" frame has no id of its own and cannot stand in the table above, so it is found by
    // its kind.
    for (QWidget* control : res::ControlsInCreationOrder(this)) {
        const res::ControlDef* def = res::ControlDefOf(control);
        if (def && def->id == res::kNoId && def->kind == res::ControlKind::GroupBox)
            res::PlaceGrown(control, growth, res::Anchor{res::kNoId, 0, 0, 1, 1});  // "Jobs"
    }
    // The columns keep their shares of the list's width.
    if (list_) columnShares_.Scale(list_, before, list_->viewport()->width());
}

void CStatusDlg::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // A resize can arrive before Create() has run, when there is nothing to place.
    if (created_) Relayout();
}

void CStatusDlg::closeEvent(QCloseEvent* e) {
    if (timerId_) killTimer(timerId_);
    // Zero marks the timer as stopped. The base class may go on to reject() and so to done(),
    // which then finds nothing left to kill.
    timerId_ = 0;
    QDialog::closeEvent(e);
}

// The Close button gets here through reject() without a close event, so the timer is stopped here
// as well.
void CStatusDlg::done(int result) {
    if (timerId_) killTimer(timerId_);
    timerId_ = 0;
    QDialog::done(result);
}

// ---- Reading ----

bool CStatusDlg::ReadPending() const { return reading_; }

// Parts add up as bits. A tick asks for 1 | 2 = 3; a click during that read adds 4, and the one
// result then serves 7, all three parts.
void CStatusDlg::Request(unsigned parts) {
    wanted_ |= parts;
    if (!reading_) StartRead();
}

void CStatusDlg::StartRead() {
    reading_ = true;
    ++readsStarted_;
    const int generation = generation_;
    // The reading closure holds copies of the path and the reader and no this, because a read that
    // hangs on the share may outlast the dialog. The clock is held by pointer and must live as
    // long as the read.
    reads_.Start(
        [path = statusPath_, reader = reader_, clock = &services_.GetClock()] {
            // A file caught while the server rewrites it would show as no jobs.
            return ReadStatusReading(
                [&] { return reader ? reader(path) : ReadStatusSnapshot(path); }, *clock);
        },
        [this, generation](const StatusSnapshot& status) { OnReadDone(generation, status); });
}

void CStatusDlg::OnReadDone(int generation, const StatusSnapshot& status) {
    // Returns before touching reading_ and wanted_: by now both belong to the read of the newer
    // server.
    if (generation != generation_) return;
    reading_ = false;
    // Taken and cleared before any control is refreshed. What is asked for later, such as by a
    // tick while the message box below is open, then starts a read of its own instead of being
    // wiped out.
    const unsigned parts = wanted_;
    wanted_ = 0;
    const std::string error = StatusReadError(status, statusPath_);
    if (parts & kServerPart) RefreshServerBox(status, !error.empty());
    if (parts & kListPart) RefreshJobList(status);
    // Comes after the list, so the selection is looked up among the new rows; with none selected,
    // row 0 is shown. If the list refresh has shown the same details already, SetLabel() finds the
    // texts unchanged.
    if (parts & kDetailsPart) ShowDetails(status, std::max(SelectionMark(), 0));
    // Told once, not at every tick; again only after the file was read or the
    // server changed. Marked first: the box's own event loop runs more ticks.
    if (error.empty()) {
        tooBigShown_ = false;
    } else if (!tooBigShown_) {
        tooBigShown_ = true;
        services_.GetUi().Message(error, "Error", platform::Buttons::Ok);
    }
}

// ---- Showing ----

void CStatusDlg::SetLabel(int id, const QString& text) {
    // Looked up once: every tick sets a dozen of them.
    ShownLabel& shown = labels_[id];
    // The pointer is kept as long as the dialog, so the controls must not be rebuilt after
    // Create().
    if (!shown.widget) shown.widget = res::Control(this, id);
    // Most ticks change nothing. A text set is fitted into the window anew, and
    // measuring a selectable label lays it out and repaints the dialog: both
    // only when the text or the room changed.
    if (res::WindowText(shown.widget) != text) res::SetWindowText(shown.widget, text);
    // A control that is not a QLabel gets its text but no tip.
    auto* label = qobject_cast<QLabel*>(shown.widget);
    if (!label || (text == shown.measured && label->size() == shown.room)) return;
    shown.measured = text;
    shown.room = label->size();
    // A failure text can be long: what does not fit stays readable as the tip.
    const bool cut = label->wordWrap() ? label->heightForWidth(label->width()) > label->height()
                                       : label->fontMetrics().horizontalAdvance(text) >
                                             label->contentsRect().width();
    // A wrapping label is judged by the height it needs, a single line by its width: a text 180
    // wide in a room of 150 becomes the tip, one 120 wide passes an empty text instead.
    res::SetFullTextTip(label, cut ? text : QString());
}

void CStatusDlg::RefreshServerBox(const StatusSnapshot& status, bool tooBig) {
    const ServerStatus server = ReadServerStatus(status);
    SetLabel(kDriveSpace, QStringLiteral("%1 MB").arg(server.DriveSpace));
    QString state = Text(server.SystemStatus);
    const std::string chosen = GetField(job_.Server);
    // A file that is too big comes before a read error, and both replace the state found in the
    // snapshot. With no server chosen an error is not reported here, since there is nothing to
    // reach. Error() is an errno value: ENOENT reads "Cannot be reached (No such file or
    // directory)".
    if (tooBig) {
        state = QStringLiteral("Status file too big to read");
    } else if (status.Error() != 0 && !chosen.empty() && chosen != kUnknown) {
        // Read as a stopped server's, but the user is told why nothing shows.
        state = QStringLiteral("Cannot be reached (%1)")
                    .arg(QString::fromLocal8Bit(std::strerror(status.Error())));
    }
    SetLabel(kSystemStatus, state);
    const QString name = Text(job_.Server);
    // Without a description the name stands alone, with no comma after it.
    SetLabel(kServerLine, server.SystemDesc[0] == '\0'
                              ? name
                              : QStringLiteral("%1,  %2").arg(name, Text(server.SystemDesc)));
}

void CStatusDlg::RefreshJobList(const StatusSnapshot& status) {
    if (!list_) return;
    // Both ways out below must clear this again; left set, moving the selection by keyboard would
    // no longer update the details.
    updatingList_ = true;
    QScrollBar* scroll = list_->horizontalScrollBar();
    // Selecting a row can scroll the list, so the user's position is put back at the end.
    const int scrollPos = scroll->value();
    QString remembered;
    if (QTreeWidgetItem* item = list_->topLevelItem(std::max(SelectionMark(), 0)))
        remembered = item->text(kNameColumn).left(kJobNameMax);

    // An unchanged file under the same filter has the rows shown: most ticks.
    const int filter = SelectedFilter();
    // rowsFilter_ starts at -2, a value SelectedFilter() does not return, so the first refresh
    // puts the rows whatever the snapshot holds.
    if (filter != rowsFilter_ || !status.SameAs(rowsStatus_)) {
        rowsFilter_ = filter;
        rowsStatus_ = status;
        PutRows(status, filter);
    }
    if (jobNames_.empty()) {
        updatingList_ = false;
        return;
    }

    // The selection follows the name, not the row number. If job B was in row 1 and a new job
    // arrives on top, B is found in row 2; if B has gone, row 0 is selected.
    int selected = 0;
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        if (list_->topLevelItem(row)->text(kNameColumn) == remembered) {
            selected = row;
            break;
        }
    }
    SelectRow(selected);
    ShowDetails(status, selected);
    scroll->setValue(scrollPos);
    updatingList_ = false;
}

// Brings the rows up to date in place instead of refilling the list, so the items of jobs still
// listed survive. A negative filter means no entry is chosen and empties the list.
void CStatusDlg::PutRows(const StatusSnapshot& status, int filter) {
    jobNames_ = filter < 0 ? std::vector<std::string>()
                           : ListJobNames(status, static_cast<JobListFilter>(filter),
                                          GetField(job_.ClientID), kTableCapacity);
    if (jobNames_.empty()) {
        list_->clear();
        return;
    }

    // The topmost row of each name.
    QHash<QString, QTreeWidgetItem*> rows;
    // Runs from the bottom up because insert() replaces an earlier entry: with rows A, B, A the
    // item of row 0 is the one kept for A.
    for (int row = list_->topLevelItemCount() - 1; row >= 0; --row) {
        QTreeWidgetItem* item = list_->topLevelItem(row);
        rows.insert(item->text(kNameColumn), item);
    }
    QSet<QString> listed;
    // Runs backwards because each new row goes in at the top: X, Y, Z are inserted as Z, Y, X and
    // read X, Y, Z. Rows already there keep their places, with new jobs above them.
    for (auto it = jobNames_.rbegin(); it != jobNames_.rend(); ++it) {
        const QString name = res::FromSystem(*it);
        listed.insert(name);
        const JobStatusEntry entry = ReadJobStatus(status, *it);
        // A reference into the hash, null for a new name. Assigning the new item through it also
        // records it, so a name that comes twice uses the same row.
        QTreeWidgetItem*& item = rows[name];
        if (!item) {
            item = new QTreeWidgetItem();
            item->setText(kNameColumn, name);
            // The server's own bytes are kept beside the shown text, which may not convert back to
            // them; KeyOf() hands these bytes to the abort and to the status lookup.
            item->setData(kNameColumn, kKeyRole, QByteArray::fromStdString(*it));
            item->setTextAlignment(kStatusColumn, Qt::AlignCenter);
            list_->insertTopLevelItem(0, item);
        }
        item->setText(kClientColumn, Text(entry.ClientID));
        item->setText(kStatusColumn, Text(entry.CurrentStatus));
    }
    // From the bottom up, since taking a row shifts those below it. A taken item no longer belongs
    // to the list and has to be deleted here.
    for (int row = list_->topLevelItemCount() - 1; row >= 0; --row) {
        if (!listed.contains(list_->topLevelItem(row)->text(kNameColumn)))
            delete list_->takeTopLevelItem(row);
    }
}

void CStatusDlg::ShowDetails(const StatusSnapshot& status, int row) {
    QTreeWidgetItem* item = list_ ? list_->topLevelItem(row) : nullptr;
    // The key is cut by bytes, not by shown characters. Without a row it is empty, and the fields
    // show whatever entry the lookup gives for that.
    const JobStatusEntry entry = ReadJobStatus(status, KeyOf(item).substr(0, kJobNameMax));
    SetLabel(kDetailsBox,
             QStringLiteral("Job: %1, Client: %2").arg(Text(entry.JobID), Text(entry.ClientID)));
    SetLabel(kCurrentStatus, Text(entry.CurrentStatus));
    SetLabel(kTimeCreated, Text(entry.TimeCreated));
    SetLabel(kTimeStarted, Text(entry.TimeStarted));
    SetLabel(kTimeCompleted, Text(entry.TimeCompleted));
    SetLabel(kBadDiscs, QString::number(entry.BadDiscs));
    SetLabel(kGoodDiscs, QString::number(entry.GoodDiscs));
    SetLabel(kDiscsAhead, QString::number(entry.DiscsAhead));
    SetLabel(kJobsAhead, QString::number(entry.JobsAhead));
    SetLabel(kDiscsRemaining, QString::number(entry.DiscsRemaining));
}

void CStatusDlg::SelectRow(int row) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (!item) return;
    list_->setCurrentItem(item);
    // SelectionMark() goes by the selected items, not by the current one, so the selection is set
    // explicitly.
    item->setSelected(true);
}

// Callers treat -1 differently: OnAbort() does nothing, while the refreshes fall back to row 0.
int CStatusDlg::SelectionMark() const {
    if (!list_) return -1;
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? -1 : list_->indexOfTopLevelItem(selected.first());
}

int CStatusDlg::SelectedFilter() const {
    if (!filter_) return -1;
    const int index = filter_->currentIndex();
    // Text typed into the box that is no entry leaves no entry selected.
    if (index < 0 || filter_->currentText() != filter_->itemText(index)) return -1;
    return index;
}

// ---- Running ----

int CStatusDlg::exec() {
    // The controls must exist before the base class starts its event loop and shows the dialog.
    Create();
    return QDialog::exec();
}

void CStatusDlg::open() {
    Create();
    QDialog::open();
}

void CStatusDlg::setVisible(bool visible) {
    // Hiding a dialog that was never shown builds nothing and starts no read.
    if (visible) Create();
    QDialog::setVisible(visible);
}

}  // namespace varnix
