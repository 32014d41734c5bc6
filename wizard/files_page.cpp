/*
 * Lets the user pick what to burn, either a list of files and folders or one image path, and
 * writes the choice into the job. Additions become steps in a queue that runs in short slices, one
 * per turn of the event loop, so a large drop or paste does not freeze the window. A step makes
 * rows in a batch, and the batch enters the list when the slice ends. Sizes are measured on
 * another thread and find their row again by ticket. The queue, the batch and the ticket map
 * belong to the window's thread, and saving first drains whatever is still waiting.
 */
#include "wizard/files_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrl>

#include "controls/drop_list.h"
#include "job/local_items.h"
#include "job/record_fields.h"
#include "job/request.h"
#include "job/tree_measurer.h"
#include "platform/ui.h"
#include "res/bitmaps.h"
#include "res/dialog_builder.h"
#include "res/menus.h"
#include "res/strings.h"
#include "res/system_text.h"
#include "res/tooltips.h"
#include "wizard/page_setup.h"

namespace varnix {

namespace {
constexpr int kInstruction = 1111;
constexpr int kList = 1062;
constexpr int kImagePath = CFilesPage::kImageField;
constexpr int kBrowseImage = 1110;
constexpr int kTrackUp = 1174;
constexpr int kTrackDown = 1175;
constexpr int kCounterLabel = 1189;
constexpr int kCounter = 1190;
constexpr int kSizeLabel = 1064;
constexpr int kSize = 1061;

constexpr int kMenu = 136;
constexpr int kAccelerators = 137;
constexpr int kIconBitmap = 133;

// Two of these roles share the value Qt::UserRole without clashing, because item data is held per
// column. The size and the ticket sit together in column 1 and so need different numbers.
constexpr int kSizeRole = Qt::UserRole;        // column 1: the bytes the row counts
constexpr int kTicketRole = Qt::UserRole + 1;  // column 1: the measure under way, 0 when none
constexpr int kIconRole = Qt::UserRole;        // column 0: the icon's number
constexpr int kPathRole = Qt::UserRole;        // column 2: the path as the job holds it

// Written without a colon at the end: AddPaths puts ":" and the refused names after it.
constexpr char kPasteRefused[] =
    "The paste operation contained some invalid files, these files were not added";
constexpr char kGnomeFiles[] = "x-special/gnome-copied-files";

using res::FromSystem;

void Show(QWidget* page, std::initializer_list<int> ids, bool show) {
    for (int id : ids) {
        if (QWidget* control = res::Control(page, id)) control->setVisible(show);
    }
}

// Gives 0 for a row whose measure has not come in yet, which matches what that row has added to
// the total so far.
std::uint64_t RowSize(const QTreeWidgetItem* row) { return row->data(1, kSizeRole).toULongLong(); }

// Messages without a window program behind them (a page made on its own).
class BoxUi : public platform::UserInterface {
  public:
    explicit BoxUi(QWidget* owner) : owner_(owner) {}
    // Offers no choice: the buttons asked for are ignored and the answer is Ok, so it suits
    // notices but not questions.
    platform::Answer Message(const std::string& text, const std::string& caption,
                             platform::Buttons) override {
        QMessageBox::warning(owner_, FromSystem(caption), FromSystem(text));
        return platform::Answer::Ok;
    }

  private:
    // Turns null if the widget is destroyed first, and the message box then opens without a
    // parent.
    QPointer<QWidget> owner_;
};

}  // namespace

// Sets up the page's own message box first, so that ui_ points at something from the start, before
// any outside interface is given.
CFilesPage::CFilesPage(QWidget* parent) : CWizardPage(kPageId, parent) {
    ownUi_ = std::make_unique<BoxUi>(this);
    ui_ = ownUi_.get();
    // Called on the measuring thread, never after the measurer has gone (the
    // page's end); the sizes are taken in on the window's thread.
    measurer_ = std::make_unique<TreeMeasurer>([this] {
        // The queued call moves the work to the page's thread, where the rows and the ticket map
        // may be touched. Qt drops the call if the page is destroyed before it is delivered.
        QMetaObject::invokeMethod(
            this, [this] { TakeSizes(); }, Qt::QueuedConnection);
    });
    // With a zero interval the timer fires once control is back in the event loop. It is started
    // by InTurnBudget, once per turn, and not here.
    turnTimer_.setSingleShot(true);
    turnTimer_.setInterval(0);
    connect(&turnTimer_, &QTimer::timeout, this, [this] { OnTurn(); });
}

CFilesPage::~CFilesPage() = default;

// Null brings back the page's own message box. The list is handed the argument as it came, null
// included, and not the page's box; OnInitDialog follows the same rule.
void CFilesPage::SetUserInterface(platform::UserInterface* ui) {
    ui_ = ui ? ui : ownUi_.get();
    if (CDropListCtrl* list = List()) list->SetUserInterface(ui);
}

CDropListCtrl* CFilesPage::List() const {
    // Found once: looking a control up reads every child's identifier, and
    // adding many items asks for the list for each.
    if (!list_) list_ = res::ControlAs<CDropListCtrl>(this, kList);
    return list_;
}

// Makes the connections once for the life of the page. What depends on the job's type is settled
// in OnPageShown or tested when a signal arrives.
bool CFilesPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    SetTemplateTexts(this);
    if (!res::InstallAccelerators(kAccelerators, this,
                                  [this](int command) { OnCommand(command); })) {
        ui_->Message("The accelerator table was not loaded", res::ToLocal(res::ApplicationTitle()),
                     platform::Buttons::Ok);
    }
    icons_.clear();
    for (const QPixmap& picture : res::LoadImageList(kIconBitmap, 16)) icons_ << QIcon(picture);
    res::EnableToolTips(this);
    // A path typed in is something to burn, as one browsed to is.
    if (auto* image = res::ControlAs<QPlainTextEdit>(this, kImagePath)) {
        connect(image, &QPlainTextEdit::textChanged, this, [this, image] {
            // The type is tested at each change because the handler stays connected whatever kind
            // of job the page shows.
            if (job_.JobType == Image) EnableNext(!image->toPlainText().trimmed().isEmpty());
        });
    }
    if (CDropListCtrl* list = List()) {
        const int width = list->contentsRect().width();
        // The last column takes what is left, so rounding loses no pixel: a width of 503 gives
        // 100, 100 and 303.
        const int narrow = static_cast<int>(width * 0.2);
        list->setColumnCount(3);
        list->setHeaderLabels(
            {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Complete Path")});
        list->setColumnWidth(0, narrow);
        list->setColumnWidth(1, narrow);
        list->setColumnWidth(2, width - 2 * narrow);
        list->setIconSize(QSize(16, 16));
        // A long path keeps its drive and its name; the tip shows it whole.
        list->setTextElideMode(Qt::ElideMiddle);
        list->SetUserInterface(ui_ == ownUi_.get() ? nullptr : ui_);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& pos) {
            OnListRightClick(list->viewport()->mapToGlobal(pos));
        });
        // Keys move the selection too: the track buttons follow it either way.
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { OnListClick(); });
        // The rows of a slice of a drop go in together.
        connect(list, &CDropListCtrl::dropSliceDone, this, [this] { RunAdds(false); });
    }
    if (auto* browse = res::ControlAs<QAbstractButton>(this, kBrowseImage)) {
        connect(browse, &QAbstractButton::clicked, this, [this] { OnBrowseImage(); });
    }
    if (auto* up = res::ControlAs<QAbstractButton>(this, kTrackUp)) {
        connect(up, &QAbstractButton::clicked, this, [this] { OnMoveTrackUp(); });
    }
    if (auto* down = res::ControlAs<QAbstractButton>(this, kTrackDown)) {
        connect(down, &QAbstractButton::clicked, this, [this] { OnMoveTrackDown(); });
    }
    res::SetTextFromStringTable(1139, res::Control(this, kSizeLabel));
    // The counters speak with their captions, and say so when they change.
    res::NameByLabel(res::Control(this, kCounterLabel), res::Control(this, kCounter));
    res::NameByLabel(res::Control(this, kSizeLabel), res::Control(this, kSize));
    return true;
}

// Rebuilds the page from the job at each visit. Pending additions are cancelled first, so none of
// an earlier visit's items can land in the new list, and the total is zeroed before the rows go
// because the deletion shows it and compares it with the limit.
void CFilesPage::OnPageShown() {
    CancelAdds();
    // The intro's mnemonic leads to what the page shows: the list or the image's path.
    if (auto* intro = res::ControlAs<QLabel>(this, kInstruction))
        intro->setBuddy(res::Control(this, job_.JobType == Image ? kImagePath : kList));
    total_ = 0;
    DeleteAllRows();
    rowCounter_ = 0;
    CDropListCtrl* list = List();

    if (job_.JobType == Image) {
        Show(this, {kSize, kSizeLabel}, true);
        Show(this, {kList}, false);
        Show(this, {kBrowseImage, kImagePath}, true);
        SetText(kImagePath, FromSystem(GetField(job_.ImageFile)));
        res::SetTextFromStringTable(1136, res::Control(this, kInstruction));
        Show(this, {kTrackUp, kTrackDown}, false);
        const std::string image = GetField(job_.ImageFile);
        if (!image.empty()) {
            SetText(kSize, FromSystem(FormatSize(GetTreeSize(image))));
            EnableNext(true);
        } else {
            EnableNext(false);
        }
    } else if (job_.JobType == Audio) {
        Show(this, {kTrackUp, kTrackDown}, true);
        UpdateTrackButtons();
        Show(this, {kList, kSizeLabel}, true);
        Show(this, {kBrowseImage, kImagePath}, false);
        res::SetTextFromStringTable(1138, res::Control(this, kInstruction));
        if (list) {
            DropSettings settings;
            settings.flags = DROP_FILES | DROP_FOLDERS | DROP_CHECK_EXTENSION | DROP_USE_CALLBACK;
            settings.extensions = {".wma", ".mp3", ".wav", "", ""};
            settings.extensionCount = 3;
            settings.callback = [this](CDropListCtrl*, const std::string& path, int kind) {
                AddDroppedFile(path, kind);
            };
            list->SetDropSettings(settings);
        }
        Show(this, {kSize, kSizeLabel}, false);
    } else {
        Show(this, {kTrackUp, kTrackDown}, false);
        Show(this, {kList, kSizeLabel, kSize}, true);
        Show(this, {kBrowseImage, kImagePath}, false);
        res::SetTextFromStringTable(1137, res::Control(this, kInstruction));
        if (list) {
            DropSettings settings;
            settings.flags = DROP_FILES | DROP_FOLDERS | DROP_USE_CALLBACK;
            settings.callback = [this](CDropListCtrl*, const std::string& path, int kind) {
                AddDroppedFile(path, kind);
            };
            list->SetDropSettings(settings);
        }
    }
    res::SetTextFromStringTable(job_.JobType == Audio ? 107 : 106,
                                res::Control(this, kCounterLabel));

    if (job_.JobType != Image) {
        // The rows keep the order of the job's list, so that tracks moved on
        // an earlier visit (or in a saved job) stay where they were put.
        if (job_.FileCount != 0 && files_) {
            // The list of paths is copied into the step, since the step may go on in later turns,
            // after this method has returned. The rows go in order at the end of the list, and the
            // paths skip ToRecordText because they come from the job itself.
            EnqueueEach(files_->size(), [this, paths = *files_](std::size_t i) {
                const std::string& path = paths[i];
                AddRow(path, IconFor(path, IsFolder(path)), GetFileNamePart(path), true);
            });
            RunAdds(false);
        }
        // The rest of a long list may still be queued here. The counter shows the rows in so far,
        // and InsertBatch updates it as later slices arrive.
        EnableNext(rowCounter_ > 0);
    }
    SetText(kCounter, QString::number(rowCounter_));
}

// The audio test comes first and wins even when the folder flag is set.
int CFilesPage::IconFor(const std::string& path, bool folder) const {
    if (IsAudioFile(path)) return kIconSound;
    return folder ? kIconFolder : kIconDocument;
}

std::uint64_t CFilesPage::Limit() const { return job_.Options.DVD ? kDvdLimit : kCdLimit; }

std::string CFilesPage::LimitWarning() const {
    const std::string size = FormatSize(total_);
    if (job_.Options.DVD) {
        return "Your data size (" + size +
               ") has exceeded the recommended DVD size limit (4.7 GB).";
    }
    return "Your data size (" + size + ") has exceeded the recommended CD size limit (700 MB).";
}

void CFilesPage::ShowWarning(const std::string& text) {
    ui_->Message(text, "Warning", platform::Buttons::Ok);
}

// When ToRecordText gives no path, no row is made and the other items of the same addition carry
// on.
void CFilesPage::AddLocal(const std::string& local, int icon) {
    if (const std::optional<std::string> path = res::ToRecordText(local, *ui_))
        AddRow(*path, icon, GetFileNamePart(*path));
}

// The row waits in the batch; the list and the counters take the batch at
// the end of the slice.
void CFilesPage::AddRow(const std::string& path, int icon, const std::string& name, bool inOrder) {
    if (!List()) return;
    // A batch goes in at one place, so it cannot mix rows to append with rows for InsertRows to
    // place. If three ordered rows wait and an unordered one comes, the three are inserted first.
    if (!batch_.empty() && batchInOrder_ != inOrder) InsertBatch();
    auto* row = new QTreeWidgetItem;
    row->setText(0, FromSystem(name));
    // The picture is set only if that number is loaded, but the number itself is stored in any
    // case, so RowIcon can answer without pictures.
    if (icon >= 0 && icon < icons_.size()) row->setIcon(0, icons_[icon]);
    row->setData(0, kIconRole, icon);
    row->setData(1, kSizeRole, QVariant::fromValue<qulonglong>(0));
    // The ticket ties the result to this row. Even if the measure ends at once, its result is
    // looked up on this same thread later, when the map entry below exists.
    const std::uint64_t ticket = measurer_->Start(path);
    row->setData(1, kTicketRole, QVariant::fromValue<qulonglong>(ticket));
    measuring_[ticket] = row;
    row->setText(2, FromSystem(path));
    // Keeps the path's exact bytes for Items, which therefore has no need to turn the displayed
    // text back into a path.
    row->setData(2, kPathRole, QByteArray::fromStdString(path));
    batch_.push_back(row);
    batchInOrder_ = inOrder;
}

// Hands the waiting rows to the list, which owns them from then on.
void CFilesPage::InsertBatch() {
    CDropListCtrl* list = List();
    if (batch_.empty() || !list) return;
    const QList<QTreeWidgetItem*> rows(batch_.begin(), batch_.end());
    // Emptied before the insertion, because OnListItemInserted may show a message that runs the
    // event loop. A Remove All arriving then must not find, and delete as waiting rows, those the
    // list already owns.
    batch_.clear();
    if (batchInOrder_) {
        list->insertTopLevelItems(list->topLevelItemCount(), rows);
    } else {
        // rowCounter_ is passed before it grows, so it is the count of rows without this batch.
        list->InsertRows(rows, rowCounter_);
    }
    rowCounter_ += static_cast<int>(rows.size());
    // Once for the batch: the total moves only as sizes come in.
    OnListItemInserted();
}

// Wraps a one-off action as a step; returning true tells RunAdds that it is finished.
void CFilesPage::Enqueue(std::function<void()> step) {
    steps_.push_back([step = std::move(step)] {
        step();
        return true;
    });
}

// Queues one step that handles one item per call and returns true after the last. With a count of
// 3 it runs items 0, 1 and 2 and returns false, false, true. A count of 0 queues nothing, since
// the step calls the item before it compares.
void CFilesPage::EnqueueEach(std::size_t count, std::function<void(std::size_t)> item) {
    if (count == 0) return;
    steps_.push_back([item = std::move(item), count, next = std::size_t(0)]() mutable {
        item(next++);
        return next == count;
    });
}

// The first call in a turn starts the clock and books the timer that ends the turn. RunAdds and
// TakeSizes share this clock, so together they aim at one slice and not one each.
bool CFilesPage::InTurnBudget() {
    if (!turn_.isValid()) {
        turn_.start();
        turnTimer_.start();  // ends this turn's slice
    }
    return turn_.elapsed() < slice_.count();
}

void CFilesPage::OnTurn() {
    // Cleared first, so that the calls below start a new slice and book the next turn if they have
    // work. When only unfinished measures remain, TakeSizes finds no results and leaves the timer
    // alone; the measurer's callback wakes the page instead.
    turn_.invalidate();
    if (!steps_.empty()) RunAdds(false);
    if (!sizes_.empty() || !measuring_.empty()) TakeSizes();
}

// Runs queued steps until the slice is used up, or to the end when whole is true, then inserts the
// rows they made.
void CFilesPage::RunAdds(bool whole) {
    // A message shown by a step runs the event loop; the steps wait for this run.
    if (adding_) return;
    adding_ = true;
    // The result is not needed. The call makes sure the timer is running, because the first step,
    // or a whole run, passes the loop's condition without asking for the budget.
    InTurnBudget();
    bool first = true;  // one step each turn, however short the slice
    while (!steps_.empty() && (whole || std::exchange(first, false) || InTurnBudget())) {
        // Out of the queue while it runs: a message it shows may let Remove All
        // empty the queue.
        std::function<bool()> step = std::move(steps_.front());
        steps_.pop_front();
        const std::uint64_t cancels = cancels_;
        // An unfinished step goes back to the front, so its remaining items keep their place
        // before later steps. If CancelAdds ran meanwhile, the number differs, say 5 against the 4
        // noted, and the step is dropped instead of refilling the emptied queue.
        if (!step() && cancels == cancels_) steps_.push_front(std::move(step));
    }
    // Done while adding_ is still set, so a message shown by the insertion cannot start a second
    // run inside this one.
    InsertBatch();
    adding_ = false;
}

// Drops whatever has not reached the list: the list's own pending drops, the queued steps and the
// waiting rows. Rows already in the list stay.
void CFilesPage::CancelAdds() {
    if (CDropListCtrl* list = List()) list->CancelDrops();
    steps_.clear();
    // Tells a step that is running at this moment, and so is not in the queue, that it must not be
    // put back.
    ++cancels_;
    for (QTreeWidgetItem* row : batch_) {
        // The map holds plain pointers, so the entry goes before the row; a result that still
        // comes in for this ticket finds nothing and is ignored.
        measuring_.erase(row->data(1, kTicketRole).toULongLong());
        delete row;
    }
    batch_.clear();
}

bool CFilesPage::AddsPending() const {
    const CDropListCtrl* list = List();
    return !steps_.empty() || !batch_.empty() || (list && list->DropsPending());
}

// Drops are finished first because they can still add rows and steps, which the whole run then
// completes.
void CFilesPage::FinishAdds() {
    if (CDropListCtrl* list = List()) list->FinishDrops();
    RunAdds(true);
}

// Writes finished measures into their rows and the total. Unless whole is set it stops when the
// slice is used up, leaving the rest in sizes_ for the next turn.
void CFilesPage::TakeSizes(bool whole) {
    // A message shown below takes its own turn of the event loop; the sizes
    // that come meanwhile wait for this loop.
    if (takingSizes_) return;
    takingSizes_ = true;
    bool taken = false;
    bool first = true;  // one size each turn, however short the slice
    while (true) {
        // New results are fetched only when the earlier ones are used up, so they are handled in
        // the order fetched.
        if (sizes_.empty()) {
            const std::vector<TreeMeasurer::Result> results = measurer_->TakeResults();
            if (results.empty()) break;
            sizes_.assign(results.begin(), results.end());
        }
        if (!whole && !std::exchange(first, false) && !InTurnBudget()) break;
        const TreeMeasurer::Result result = sizes_.front();
        sizes_.pop_front();
        auto it = measuring_.find(result.ticket);
        // Such a size must not be counted either, as removing the row has already settled the
        // total.
        if (it == measuring_.end()) continue;  // the row went meanwhile
        QTreeWidgetItem* row = it->second;
        measuring_.erase(it);
        row->setData(1, kSizeRole, QVariant::fromValue<qulonglong>(result.bytes));
        row->setData(1, kTicketRole, QVariant::fromValue<qulonglong>(0));
        row->setText(1, FromSystem(FormatSize(result.bytes)));
        total_ += result.bytes;
        taken = true;
        if (warningArmed_ && total_ > Limit()) {
            // Disarmed before the message, which runs the event loop, so crossing the limit is
            // told once. With a limit of 700, going from 690 to 710 warns and a further 5 does
            // not; the total must first fall below 700 for another warning.
            warningArmed_ = false;
            SetText(kSize, FromSystem(FormatSize(total_)));
            ShowWarning(LimitWarning());
        }
    }
    // Once for the slice, not for every size.
    if (taken) SetText(kSize, FromSystem(FormatSize(total_)));
    takingSizes_ = false;
}

// Rows still waiting in the batch count too, since AddRow enters them in the map when it makes
// them.
bool CFilesPage::SizesPending() const { return !measuring_.empty(); }

// The additions must be finished first, because they start the measures that WaitAll then waits
// for. It blocks the window's thread, and the results are then taken without regard to the slice.
void CFilesPage::WaitForSizes() {
    FinishAdds();
    if (measuring_.empty()) return;
    measurer_->WaitAll();
    TakeSizes(true);
}

void CFilesPage::OnListItemInserted() {
    SetText(kSize, FromSystem(FormatSize(total_)));
    if (warningArmed_ && total_ > Limit()) {
        ShowWarning(LimitWarning());
        warningArmed_ = false;
    }
    if (CDropListCtrl* list = List()) SetText(kCounter, QString::number(list->topLevelItemCount()));
    EnableNext(true);
}

// Expects the row count before the deletion: 5 shows 4, and 1 shows 0 and turns Next off. The
// total must already be reduced, since it is shown here and decides whether the size warning is
// armed again.
void CFilesPage::OnListItemDeleted(int rows) {
    SetText(kSize, FromSystem(FormatSize(total_)));
    if (total_ < Limit()) warningArmed_ = true;
    if (rows <= 1) EnableNext(false);
    SetText(kCounter, QString::number(rows - 1));
}

// The caller has taken the row's size off the total.
void CFilesPage::DeleteRow(int index) {
    CDropListCtrl* list = List();
    if (!list || index < 0 || index >= list->topLevelItemCount()) return;
    QTreeWidgetItem* row = list->topLevelItem(index);
    const std::uint64_t ticket = row->data(1, kTicketRole).toULongLong();
    // A measure under way is forgotten, so that its result neither reaches the deleted row nor
    // adds to the total.
    if (ticket) measuring_.erase(ticket);
    // Called while the row is still in the list, because it needs the count from before the
    // deletion.
    OnListItemDeleted(list->topLevelItemCount());
    // Taking the item out passes its ownership to the caller, so it has to be deleted here.
    delete list->takeTopLevelItem(index);
}

// Leaves total_ and rowCounter_ to the caller, and the total must be zeroed before the call. An
// empty list returns early and leaves the labels as they are.
void CFilesPage::DeleteAllRows() {
    CDropListCtrl* list = List();
    if (!list || list->topLevelItemCount() == 0) return;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const std::uint64_t ticket = list->topLevelItem(i)->data(1, kTicketRole).toULongLong();
        if (ticket) measuring_.erase(ticket);
    }
    // All at once: the counters end as the deletion of the last row leaves them.
    list->clear();
    OnListItemDeleted(1);
}

int CFilesPage::RowIcon(int row) const {
    const CDropListCtrl* list = List();
    if (!list || row < 0 || row >= list->topLevelItemCount()) return -1;
    return list->topLevelItem(row)->data(0, kIconRole).toInt();
}

// Returns the paths in the order shown, so tracks the user has moved are saved in their new
// places.
Files CFilesPage::Items() const {
    Files items;
    if (CDropListCtrl* list = List()) {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            items.push_back(list->topLevelItem(i)->data(2, kPathRole).toByteArray().toStdString());
        }
    }
    return items;
}

bool CFilesPage::SaveToJob(Files& files) {
    // The job carries every item and the true total: additions still waiting
    // are made and sizes still being measured are waited for.
    WaitForSizes();
    job_.FileCount = rowCounter_;
    // The total is split into two 32-bit halves: 5,000,000,000 bytes gives 1 in the high part and
    // 705,032,704 in the low part.
    job_.DataSizeLow = static_cast<std::uint32_t>(total_ & 0xffffffffu);
    job_.DataSizeHigh = static_cast<std::uint32_t>(total_ >> 32);
    SetField(job_.DataSizeText, FormatSize(total_));
    if (job_.JobType == Image) {
        // The path may have been typed: one the code page cannot hold is said and not taken.
        const std::string typed = res::ToLocal(res::WindowText(res::Control(this, kImagePath)));
        const std::optional<std::string> path = res::ToRecordText(typed, *ui_);
        // False means the choice was not accepted. The count and size fields above have been
        // written by then, but files is untouched.
        if (!path) return false;
        if (!SetPath(job_, PathField::ImageFile, *path)) {
            ui_->Message(PathTooLongMessage(PathField::ImageFile, *path), "Error",
                         platform::Buttons::Ok);
            return false;
        }
        return true;
    }
    const Files items = Items();
    // Adds to what the caller's list already holds instead of replacing it. The smaller of the
    // counter and the real row count is used, so the range cannot run past the end of items.
    files.insert(files.end(), items.begin(),
                 items.begin() + std::min<std::ptrdiff_t>(rowCounter_, std::ssize(items)));
    return true;
}

// Takes the pictures off the rows as well as out of the page. The icon numbers stay in the rows,
// so RowIcon still works.
void CFilesPage::ReleaseImageList() {
    if (CDropListCtrl* list = List()) {
        for (int i = 0; i < list->topLevelItemCount(); ++i) list->topLevelItem(i)->setIcon(0, {});
    }
    icons_.clear();
}

void CFilesPage::OnCommand(int command) {
    switch (command) {
        case kAddFiles:
            OnAddFiles();
            break;
        case kAddFolder:
            OnAddFolder();
            break;
        case kPaste:
            OnPaste();
            break;
        case kRemove:
            OnRemove();
            break;
        case kRemoveAll:
            OnRemoveAll();
            break;
        default:
            break;
    }
}

void CFilesPage::OnAddFiles() {
    const std::string filter =
        job_.JobType == Audio ? "Audio Files (.wav, .wma, or .mp3)|*.wav;*.wma;*.mp3|" : "All|*.*|";
    std::vector<std::string> chosen;
    // The chooser can return several files; without one, the interface is asked for a single file.
    // Cancelling leaves the vector empty, and then nothing is queued.
    if (chooseFiles_) {
        chosen = chooseFiles_("Open", filter);
    } else if (std::optional<std::string> one = ui_->OpenFileName("Open", filter)) {
        chosen.push_back(*one);
    }
    // Every file chosen is added, however many.
    EnqueueEach(chosen.size(), [this, chosen](std::size_t i) {
        const std::string& path = chosen[i];
        if (!path.empty()) AddLocal(path, IconFor(path, IsFolder(path)));
    });
    RunAdds(false);
}

void CFilesPage::OnAddFolder() {
    const std::optional<std::string> folder = ui_->ChooseFolder("Choose a folder");
    if (!folder || folder->empty()) return;
    if (const std::optional<std::string> path = res::ToRecordText(*folder, *ui_)) {
        // Goes to AddRow directly, so the Name column shows the folder's whole path, where
        // AddLocal would show only its last part.
        Enqueue([this, path = *path] { AddRow(path, kIconFolder, path); });
        RunAdds(false);
    }
}

// Reads file addresses from the clipboard, using the standard address list if present and the
// GNOME format only otherwise. Null data gives an empty list, which the callers take as nothing to
// paste.
QStringList CFilesPage::ClipboardFiles(const QMimeData* data) {
    QStringList paths;
    if (!data) return paths;
    QList<QUrl> urls;
    if (data->hasFormat(QStringLiteral("text/uri-list"))) {
        urls = data->urls();
    } else if (data->hasFormat(QLatin1String(kGnomeFiles))) {
        // "copy" or "cut", then one address a line.
        const QStringList lines =
            QString::fromUtf8(data->data(QLatin1String(kGnomeFiles))).split(QLatin1Char('\n'));
        // Starts at 1 to pass over the verb. "copy", one address and a closing line break split
        // into three parts, of which the empty last one is skipped.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QString line = lines[i].trimmed();
            if (!line.isEmpty()) urls << QUrl(line);
        }
    }
    // Addresses that are not local are kept as text and not dropped, so PasteOne can refuse them
    // and the message can name them.
    for (const QUrl& url : urls) paths << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    return paths;
}

void CFilesPage::OnPaste() {
    const QStringList paths = ClipboardFiles(QApplication::clipboard()->mimeData());
    if (paths.isEmpty()) return;
    AddPaths(paths, {}, kPasteRefused);
}

void CFilesPage::AddPaths(const QStringList& paths, const QStringList& refusedBefore,
                          const char* heading) {
    // Shared because the steps run after this method may have returned: the item step fills the
    // list and the closing step reads it.
    auto refused = std::make_shared<QStringList>(refusedBefore);
    EnqueueEach(std::size_t(paths.size()),
                [this, paths, refused](std::size_t i) { PasteOne(paths[qsizetype(i)], *refused); });
    // One message for them all, once their rows show, naming what was left out.
    Enqueue([this, refused, heading] {
        // The rows would otherwise wait for the end of the slice, behind the open message.
        InsertBatch();
        if (refused->isEmpty()) return;
        constexpr qsizetype kNamed = 10;
        // At most ten names are shown: with 13 refused, ten are listed and "(and 3 more)" follows.
        QString names = refused->mid(0, kNamed).join(QLatin1Char('\n'));
        if (refused->size() > kNamed)
            names += QStringLiteral("\n(and %1 more)").arg(refused->size() - kNamed);
        ShowWarning(std::string(heading) + ":\n" + res::ToLocal(names));
    });
    RunAdds(false);
}

// Refusals are only collected here, so a large paste does not stop at a message for each. An audio
// job takes just what IsAudioFile accepts; other jobs take files and folders alike.
void CFilesPage::PasteOne(const QString& pasted, QStringList& refused) {
    const std::string path = res::ToLocal(pasted);
    // Addresses of anything but local files cannot be burned.
    if (path.empty() || path.front() != '/') {
        refused << pasted;
        return;
    }
    if (job_.JobType == Audio) {
        if (IsAudioFile(path)) {
            AddLocal(path, kIconSound);
        } else {
            refused << pasted;
        }
    } else {
        AddLocal(path, IsFolder(path) ? kIconFolder : kIconDocument);
    }
}

void CFilesPage::OnRemove() {
    CDropListCtrl* list = List();
    if (!list || list->topLevelItemCount() == 0) return;
    QTreeWidgetItem* current = list->currentItem();
    const int r = current ? list->indexOfTopLevelItem(current) : -1;
    if (r < 0 || current->text(2).isEmpty()) return;
    // What the row added comes off: measuring again would let the total drift.
    total_ -= std::min(total_, RowSize(current));
    DeleteRow(r);
    --rowCounter_;
}

void CFilesPage::OnRemoveAll() {
    // Items still arriving go too: the list ends empty.
    CancelAdds();
    total_ = 0;
    DeleteAllRows();
    rowCounter_ = 0;
}

void CFilesPage::OnBrowseImage() {
    const std::optional<std::string> path =
        ui_->OpenFileName("Open", "Image Files (.gi or .iso)|*.iso;*.gi|");
    if (!path || path->empty()) return;
    TakeImage(*path);
}

// Stores the image's path in the job at once, unlike a typed path, which is stored in SaveToJob.
// If the path is refused, the page keeps its earlier text, size and total.
void CFilesPage::TakeImage(const std::string& path) {
    const std::optional<std::string> held = res::ToRecordText(path, *ui_);
    if (!held) return;
    // Said now, while the user chooses, rather than once the page is left.
    if (!SetPath(job_, PathField::ImageFile, *held)) {
        ui_->Message(PathTooLongMessage(PathField::ImageFile, *held), "Error",
                     platform::Buttons::Ok);
        return;
    }
    // Measured here on the window's thread, without a ticket, so the size is known before the
    // limit is compared below.
    total_ = GetTreeSize(path);
    SetText(kImagePath, FromSystem(path));
    SetText(kSize, FromSystem(FormatSize(total_)));
    EnableNext(true);
    if (total_ > Limit()) ShowWarning(LimitWarning());
}

// The callers have checked that the list exists and that both positions are in range; nothing is
// tested here. The first position is the moved track's old place, the second its new one.
void CFilesPage::SwapRows(int a, int b) {
    CDropListCtrl* list = List();
    QTreeWidgetItem* first = list->topLevelItem(a);
    QTreeWidgetItem* second = list->topLevelItem(b);
    // The texts change places and the icons stay; the measured size and any
    // measure under way go with the texts.
    for (int column = 0; column < 3; ++column) {
        const QString text = first->text(column);
        first->setText(column, second->text(column));
        second->setText(column, text);
    }
    for (const auto& [column, role] :
         {std::pair{1, kSizeRole}, std::pair{1, kTicketRole}, std::pair{2, kPathRole}}) {
        const QVariant value = first->data(column, role);
        first->setData(column, role, second->data(column, role));
        second->setData(column, role, value);
    }
    for (QTreeWidgetItem* row : {first, second}) {
        const std::uint64_t ticket = row->data(1, kTicketRole).toULongLong();
        // The map must follow the ticket to its new row. If ticket 7 moved from first to second,
        // its size would otherwise be written into the wrong track.
        if (ticket) measuring_[ticket] = row;
    }
    // NoUpdate moves the current row without touching the selection; the two calls below then move
    // that, so pressing the button again moves the same track further.
    list->setCurrentItem(second, 0, QItemSelectionModel::NoUpdate);
    first->setSelected(false);
    second->setSelected(true);
    UpdateTrackButtons();
}

void CFilesPage::OnMoveTrackUp() {
    CDropListCtrl* list = List();
    if (!list || list->topLevelItemCount() == 0 || !list->currentItem()) return;
    const int a = list->indexOfTopLevelItem(list->currentItem());
    // Covers the top row, which has nowhere to go, and -1, which means the current item is not a
    // top-level row.
    if (a <= 0) return;
    SwapRows(a, a - 1);
}

void CFilesPage::OnMoveTrackDown() {
    CDropListCtrl* list = List();
    if (!list || list->topLevelItemCount() == 0 || !list->currentItem()) return;
    const int a = list->indexOfTopLevelItem(list->currentItem());
    if (a == -1 || a >= list->topLevelItemCount() - 1) return;
    SwapRows(a, a + 1);
}

// Both buttons need exactly one selected row and at least two rows. The ends are then switched
// off: with three rows, position 2 disables down and position 0 disables up.
void CFilesPage::UpdateTrackButtons() {
    QWidget* up = res::Control(this, kTrackUp);
    QWidget* down = res::Control(this, kTrackDown);
    CDropListCtrl* list = List();
    const bool one = list && list->selectedItems().size() == 1 && list->topLevelItemCount() >= 2;
    if (up) up->setEnabled(one);
    if (down) down->setEnabled(one);
    if (!one) return;
    const int mark = list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
    if (down && mark == list->topLevelItemCount() - 1) down->setEnabled(false);
    if (up && mark == 0) up->setEnabled(false);
}

void CFilesPage::OnListClick() {
    if (job_.JobType == Audio) UpdateTrackButtons();
}

// The commands are enabled from the clipboard and the list as they are now, so the menu is built
// anew for each opening. The result may be null.
QMenu* CFilesPage::BuildEditMenu(QWidget* parent) {
    QMenu* menu =
        res::BuildPopupMenu(kMenu, 0, parent, [this](int command) { OnCommand(command); });
    if (!menu) return nullptr;
    const bool hasFiles = !ClipboardFiles(QApplication::clipboard()->mimeData()).isEmpty();
    const bool hasRows = List() && List()->topLevelItemCount() > 0;
    if (QAction* paste = res::FindMenuCommand(menu, kPaste)) paste->setEnabled(hasFiles);
    for (int command : {kRemove, kRemoveAll}) {
        if (QAction* action = res::FindMenuCommand(menu, command)) action->setEnabled(hasRows);
    }
    return menu;
}

void CFilesPage::OnListRightClick(const QPoint& globalPos) {
    QMenu* menu = BuildEditMenu(this);
    if (!menu) return;
    activateWindow();
    // popup returns while the menu is still open, so the menu deletes itself on closing; otherwise
    // one would stay behind for each right click.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

void CFilesPage::AddDroppedFile(const std::string& path, int kind) {
    auto step = [this, path, kind] { AddLocal(path, IconFor(path, kind == DROP_KIND_FOLDER)); };
    const CDropListCtrl* list = List();
    const bool dropping = list && list->HandingOverDrop();
    // During a drop the list keeps to its own slice; the rows go in when it ends.
    if (dropping && steps_.empty() && !adding_) {
        step();
        return;
    }
    Enqueue(std::move(step));
    // Outside a drop nothing else would start the queue. During one, the list's dropSliceDone
    // signal does it.
    if (!dropping) RunAdds(false);
}

void CFilesPage::EnableNext(bool enable) {
    if (next_) next_->setEnabled(enable);
}

void CFilesPage::SetText(int id, const QString& text) {
    res::SetWindowText(res::Control(this, id), text);
}

}  // namespace varnix
