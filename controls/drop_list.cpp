#include "controls/drop_list.h"

#include <sys/stat.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "platform/shortcuts.h"
#include "platform/ui.h"
#include "res/table_accessible.h"

namespace varnix {

namespace {

QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

bool NameLess(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// The extension as a file manager finds it: from the last period of the last
// component, period included; empty when there is none.
std::string ExtensionOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < start) return {};
    return path.substr(dot);
}

}  // namespace

CDropListCtrl::CDropListCtrl(QWidget* parent) : QTreeWidget(parent) {
    res::ExposeAsTable(this);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    dropTimer_.setSingleShot(true);
    dropTimer_.setInterval(0);
    connect(&dropTimer_, &QTimer::timeout, this, [this] {
        turn_.invalidate();
        if (!drops_.empty()) RunDrops(false);
    });
    // Any change but the list's own adding makes the duplicate test and the
    // sorted insertion read the rows anew.
    QAbstractItemModel* rows = model();
    connect(rows, &QAbstractItemModel::rowsInserted, this, [this] {
        if (!addingItem_) namesKnown_ = false;
        if (!inserting_) stepsKnown_ = false;
    });
    connect(rows, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& topLeft) {
        if (topLeft.column() == 0) ForgetRows();
    });
    const auto forget = [this] { ForgetRows(); };
    connect(rows, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(rows, &QAbstractItemModel::rowsMoved, this, forget);
    connect(rows, &QAbstractItemModel::modelReset, this, forget);
    connect(rows, &QAbstractItemModel::layoutChanged, this, forget);
}

void CDropListCtrl::ForgetRows() {
    namesKnown_ = false;
    stepsKnown_ = false;
}

CDropListCtrl::~CDropListCtrl() {
    // The tree's own destructor empties the model after this part is gone.
    disconnect(model(), nullptr, this, nullptr);
}

bool CDropListCtrl::SetDropSettings(const DropSettings& settings) {
    if ((settings.flags & DROP_USE_CALLBACK) && !settings.callback) return false;
    settings_ = settings;
    return true;
}

int CDropListCtrl::InsertRow(QTreeWidgetItem* row, int index) {
    InsertRows({row}, index);
    return indexOfTopLevelItem(row);
}

void CDropListCtrl::InsertRows(const QList<QTreeWidgetItem*>& rows, int index) {
    if (rows.isEmpty()) return;
    const int count = topLevelItemCount();
    if (!sortOnInsert_) {
        insertTopLevelItems(std::clamp(index, 0, count), rows);
        return;
    }
    // A row goes before the first row of a greater name (after those of an
    // equal name, which keep their order). That row is greater than every
    // row above it: only such "steps" need searching, and they ascend, even
    // in a list whose rows were moved.
    if (!stepsKnown_) {
        steps_.clear();
        stepNames_.clear();
        for (int i = 0; i < count; ++i) {
            QString name = topLevelItem(i)->text(0);
            if (stepNames_.empty() || NameLess(stepNames_.back(), name)) {
                steps_.push_back(i);
                stepNames_.push_back(std::move(name));
            }
        }
        stepsKnown_ = true;
    }
    const std::vector<int>& steps = steps_;
    const std::vector<QString>& stepNames = stepNames_;
    // New rows bound for the same step end up before it in order of name,
    // just as if they had been inserted one by one.
    struct Placed {
        std::size_t gap;
        QString name;
        QTreeWidgetItem* row;
    };
    std::vector<Placed> placed;
    placed.reserve(std::size_t(rows.size()));
    for (QTreeWidgetItem* row : rows) {
        QString name = row->text(0);
        const auto gap = std::upper_bound(stepNames.begin(), stepNames.end(), name, NameLess);
        placed.push_back({std::size_t(gap - stepNames.begin()), std::move(name), row});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.gap != b.gap ? a.gap < b.gap : NameLess(a.name, b.name);
    });
    // From the last place up, so that the places above keep their index.
    inserting_ = true;
    for (auto end = placed.end(); end != placed.begin();) {
        auto begin = end - 1;
        while (begin != placed.begin() && (begin - 1)->gap == begin->gap) --begin;
        QList<QTreeWidgetItem*> block;
        block.reserve(end - begin);
        for (auto it = begin; it != end; ++it) block << it->row;
        insertTopLevelItems(begin->gap < steps.size() ? steps[begin->gap] : count, block);
        end = begin;
    }
    inserting_ = false;
    // The steps stay steps; a new row becomes one when it is greater than
    // every row above it.
    std::vector<int> nextSteps;
    std::vector<QString> nextNames;
    nextSteps.reserve(steps.size() + placed.size());
    nextNames.reserve(steps.size() + placed.size());
    auto next = placed.begin();
    int shift = 0;
    for (std::size_t gap = 0; gap <= steps.size(); ++gap) {
        const int at = gap < steps.size() ? steps[gap] : count;
        for (; next != placed.end() && next->gap == gap; ++next, ++shift) {
            if (nextNames.empty() || NameLess(nextNames.back(), next->name)) {
                nextSteps.push_back(at + shift);
                nextNames.push_back(next->name);
            }
        }
        if (gap < steps.size()) {
            nextSteps.push_back(at + shift);
            nextNames.push_back(stepNames[gap]);
        }
    }
    steps_ = std::move(nextSteps);
    stepNames_ = std::move(nextNames);
}

int CDropListCtrl::AddDroppedItem(const std::string& path) {
    const QString text = FromUtf8(path);
    const QString key = text.toCaseFolded();
    if (!(settings_.flags & DROP_ALLOW_DUPLICATES)) {
        // A set beside the rows: a large drop must not read every row for
        // every item.
        if (!namesKnown_) {
            names_.clear();
            for (int i = 0; i < topLevelItemCount(); ++i)
                names_.insert(topLevelItem(i)->text(0).toCaseFolded());
            namesKnown_ = true;
        }
        if (names_.contains(key)) return -1;
    }
    auto* row = new QTreeWidgetItem;
    row->setText(0, text);
    addingItem_ = true;
    const int index = InsertRow(row, 0);
    addingItem_ = false;
    if (namesKnown_) names_.insert(key);
    return index;
}

bool CDropListCtrl::IsAcceptable(const std::string& path, int& kind) const {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return false;
    if ((settings_.flags & DROP_FOLDERS) && S_ISDIR(st.st_mode)) {
        kind = DROP_KIND_FOLDER;
        return true;
    }
    if (!(settings_.flags & DROP_FILES) || !S_ISREG(st.st_mode)) return false;
    kind = DROP_KIND_FILE;
    if (!(settings_.flags & DROP_CHECK_EXTENSION)) return true;
    const QString ext = FromUtf8(ExtensionOf(path));
    if (ext.isEmpty()) return false;
    const int count = std::clamp(settings_.extensionCount, 0, int(settings_.extensions.size()));
    for (int i = 0; i < count; ++i) {
        if (QString::compare(ext, FromUtf8(settings_.extensions[i]), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

std::string CDropListCtrl::ResolveShortcut(const std::string& path) {
    return platform::ResolveShortcut(path);
}

QStringList CDropListCtrl::DroppedPaths(const QMimeData* data) {
    QStringList paths;
    if (!data) return paths;
    for (const QUrl& url : data->urls()) {
        paths << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    }
    return paths;
}

void CDropListCtrl::DropPaths(const QStringList& paths) {
    drops_.push_back({paths});
    RunDrops(false);
}

void CDropListCtrl::FinishDrops() { RunDrops(true); }

bool CDropListCtrl::InTurnBudget() {
    if (!turn_.isValid()) {
        turn_.start();
        dropTimer_.start();  // ends this turn's slice
    }
    return turn_.elapsed() < slice_.count();
}

void CDropListCtrl::RunDrops(bool whole) {
    // A message shown below runs the event loop; the drops that come
    // meanwhile wait for this run.
    if (handingOver_) return;
    handingOver_ = true;
    InTurnBudget();
    bool first = true;  // one item each turn, however short the slice
    while (!drops_.empty()) {
        Drop& drop = drops_.front();
        while (drop.next < drop.paths.size() &&
               (whole || std::exchange(first, false) || InTurnBudget()))
            DropOne(drop.paths[drop.next++], drop.refused);
        emit dropSliceDone();
        if (drop.next < drop.paths.size()) break;
        const bool refused = drop.refused;
        drops_.pop_front();
        if (refused) ShowRefused();
    }
    handingOver_ = false;
}

void CDropListCtrl::DropOne(const QString& dropped, bool& refused) {
    std::string path = dropped.toStdString();
    // Only absolute local paths: anything else is an address we cannot read.
    if (path.empty() || path.front() != '/') {
        refused = true;
        return;
    }
    const std::string target = ResolveShortcut(path);
    if (!target.empty()) path = target;
    int kind = 0;
    if (!IsAcceptable(path, kind)) {
        refused = true;
        return;
    }
    if (settings_.flags & DROP_USE_CALLBACK) {
        if (settings_.callback) settings_.callback(this, path, kind);
    } else {
        AddDroppedItem(path);
    }
}

void CDropListCtrl::ShowRefused() {
    if (ui_) {
        ui_->Message(kRefusedText, "Warning", platform::Buttons::Ok);
    } else {
        QMessageBox::warning(this, QStringLiteral("Warning"), QString::fromUtf8(kRefusedText));
    }
}

void CDropListCtrl::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) {
        e->acceptProposedAction();
    } else {
        e->ignore();
    }
}

void CDropListCtrl::dragMoveEvent(QDragMoveEvent* e) {
    if (e->mimeData()->hasUrls()) {
        e->acceptProposedAction();
    } else {
        e->ignore();
    }
}

void CDropListCtrl::dropEvent(QDropEvent* e) {
    const QStringList paths = DroppedPaths(e->mimeData());
    if (paths.isEmpty()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    // After the drop has ended: the file manager is not kept waiting while
    // sizes are taken or the message is read.
    QPointer<CDropListCtrl> self(this);
    QTimer::singleShot(0, this, [self, paths] {
        if (self) self->DropPaths(paths);
    });
}

void CDropListCtrl::keyPressEvent(QKeyEvent* e) {
    // Taken here, the Menu key makes no second menu from the platform.
    if ((e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier) ||
        (e->key() == Qt::Key_Menu && e->modifiers() == Qt::NoModifier)) {
        const QRect row = visualRect(currentIndex());
        const QPoint at = row.isValid() ? row.center() : QPoint(4, 4);
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport(), &menu);
        e->accept();
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

}  // namespace varnix
