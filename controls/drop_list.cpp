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

namespace varnix {

namespace {

QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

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
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
}

CDropListCtrl::~CDropListCtrl() = default;

bool CDropListCtrl::SetDropSettings(const DropSettings& settings) {
    if ((settings.flags & DROP_USE_CALLBACK) && !settings.callback) return false;
    settings_ = settings;
    return true;
}

int CDropListCtrl::InsertRow(QTreeWidgetItem* row, int index) {
    const int count = topLevelItemCount();
    if (sortOnInsert_) {
        // After the rows of an equal name, so that equal names keep their order.
        const QString name = row->text(0);
        index = count;
        for (int i = 0; i < count; ++i) {
            if (QString::compare(topLevelItem(i)->text(0), name, Qt::CaseInsensitive) > 0) {
                index = i;
                break;
            }
        }
    }
    index = std::clamp(index, 0, count);
    insertTopLevelItem(index, row);
    return index;
}

int CDropListCtrl::AddDroppedItem(const std::string& path) {
    const QString text = FromUtf8(path);
    if (!(settings_.flags & DROP_ALLOW_DUPLICATES)) {
        for (int i = 0; i < topLevelItemCount(); ++i) {
            if (QString::compare(topLevelItem(i)->text(0), text, Qt::CaseInsensitive) == 0) {
                return -1;
            }
        }
    }
    auto* row = new QTreeWidgetItem;
    row->setText(0, text);
    return InsertRow(row, 0);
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
    bool refused = false;
    for (const QString& dropped : paths) {
        std::string path = dropped.toStdString();
        // Only absolute local paths: anything else is an address we cannot read.
        if (path.empty() || path.front() != '/') {
            refused = true;
            continue;
        }
        const std::string target = ResolveShortcut(path);
        if (!target.empty()) path = target;
        int kind = 0;
        if (!IsAcceptable(path, kind)) {
            refused = true;
            continue;
        }
        if (settings_.flags & DROP_USE_CALLBACK) {
            if (settings_.callback) settings_.callback(this, path, kind);
        } else {
            AddDroppedItem(path);
        }
    }
    if (!refused) return;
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
