/*
 * Serves menus and key tables from constant data looked up by number, and gives windows a system
 * menu of their own. Accelerators go through one application-wide event filter holding a table and
 * a callback per window; a matching key runs the callback and stops there. A system menu is
 * described by a holder object that is a child of its window, created by the first append. The
 * holder keeps the appended items and builds a fresh QMenu from them each time one is wanted, so
 * later appends show up in the next menu and not in one already built.
 */
#include "res/menus.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QWidget>
#include <vector>

namespace varnix::res {

namespace {

constexpr MenuItemDef kEditItems[] = {
    {32777, "Add Files..."},    {32782, "Add Folder..."}, {32780, "Paste..  <Ctrl-V>"},
    {32781, "Remove... <Del>"}, {32776, "Remove All..."},
};
constexpr PopupDef kFilesPopups[] = {{"Edit", kEditItems}};
constexpr MenuDef kMenus[] = {{136, kFilesPopups}};

constexpr AcceleratorDef kFilesKeys[] = {
    {Qt::Key_V, Qt::ControlModifier, 32780},
    {Qt::Key_Delete, Qt::NoModifier, 32781},
};
constexpr AcceleratorTable kAccelerators[] = {{137, kFilesKeys}};

// Other modifier bits are ignored: Delete on the numeric keypad also carries KeypadModifier and
// still matches the plain Delete entry.
constexpr Qt::KeyboardModifiers kMatchedModifiers =
    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

// Accelerators are translated before any widget sees the key, as the message
// loop of a Windows dialog does, so an application-wide filter does it.
class AcceleratorFilter : public QObject {
  public:
    // The filter is made and installed at the first call, so the QApplication must exist by then.
    static AcceleratorFilter& Instance() {
        static AcceleratorFilter* filter = [] {
            auto* f = new AcceleratorFilter;
            qApp->installEventFilter(f);
            return f;
        }();
        return *filter;
    }

    void Install(QWidget* window, const AcceleratorTable* table,
                 std::function<void(int)> onCommand) {
        // Installing again for a window already listed replaces its table and callback and needs
        // no second connection. The entry goes when the window is destroyed, so the filter never
        // follows a dangling key.
        if (!windows_.contains(window)) {
            connect(window, &QObject::destroyed, this, [this, window] { windows_.remove(window); });
        }
        windows_.insert(window, Entry{table, std::move(onCommand)});
    }
    void Remove(QWidget* window) { windows_.remove(window); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // Qt also passes key events to the native window object before the widget; the widget test
        // keeps one press from being handled there as well.
        if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || windows_.isEmpty() ||
            !watched->isWidgetType()) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        auto* target = static_cast<QWidget*>(watched);
        for (auto it = windows_.cbegin(); it != windows_.cend(); ++it) {
            QWidget* window = const_cast<QWidget*>(it.key());
            // isAncestorOf stops at window borders, so keys typed in a separate dialog do not
            // count as this window's, even if the window is its parent.
            if (target != window && !window->isAncestorOf(target)) continue;
            for (const AcceleratorDef& a : it.value().table->entries) {
                if (key->key() != a.key ||
                    (key->modifiers() & kMatchedModifiers) != Qt::KeyboardModifiers(a.modifiers)) {
                    continue;
                }
                // Accepting a ShortcutOverride makes Qt deliver the key as a KeyPress instead of
                // trying its shortcuts. The command waits for that KeyPress, so both events are
                // claimed but the command runs once.
                event->accept();
                if (type == QEvent::KeyPress) {
                    // The callback may destroy the window; keep a copy.
                    auto callback = it.value().onCommand;
                    // An empty callback still swallows the key.
                    if (callback) callback(a.command);
                }
                // Leave at once after the callback: it may have changed windows_, which makes the
                // iterator invalid.
                return true;
            }
        }
        return false;
    }

  private:
    struct Entry {
        const AcceleratorTable* table;
        std::function<void(int)> onCommand;
    };
    QHash<const QWidget*, Entry> windows_;
};

// The stand-in for the window manager's system menu of one window.
class SystemMenuHolder : public QObject {
  public:
    explicit SystemMenuHolder(QWidget* window) : QObject(window), window_(window) {
        // Of finds the holder by this name among the window's direct children, so no other child
        // may use it.
        setObjectName(QStringLiteral("varnixSystemMenu"));
        window->installEventFilter(this);
        auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this] { Popup(window_->mapToGlobal(QPoint(0, 0))); });
    }

    static SystemMenuHolder* Of(QWidget* window, bool create) {
        auto* holder = window->findChild<SystemMenuHolder*>(QStringLiteral("varnixSystemMenu"),
                                                            Qt::FindDirectChildrenOnly);
        if (!holder && create) holder = new SystemMenuHolder(window);
        return holder;
    }

    struct Item {
        int command;  // 0: separator
        QString text;
        std::function<void(int)> onCommand;
    };
    std::vector<Item> items;

    QMenu* Build() {
        auto* menu = new QMenu(window_);
        // A popup frees itself when it closes. A menu that is built but never shown lives until
        // its caller deletes it or the window goes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (window_->windowFlags() & Qt::WindowMinimizeButtonHint) {
            menu->addAction(QStringLiteral("Mi&nimize"), window_, &QWidget::showMinimized);
        }
        QAction* close = menu->addAction(QStringLiteral("&Close"), window_, &QWidget::close);
        close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
        for (const Item& item : items) {
            if (item.command == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(item.text);
            action->setData(item.command);
            // Copied, because a later append may reallocate items while this menu is still open.
            auto callback = item.onCommand;
            const int command = item.command;
            connect(action, &QAction::triggered, window_, [callback, command] {
                if (callback) callback(command);
            });
        }
        return menu;
    }

    void Popup(QPoint globalPos) {
        if (!window_) return;
        Build()->popup(globalPos);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A right click on a child widget arrives here when the child ignores the event and Qt
        // passes it up to the window.
        if (watched == window_ && event->type() == QEvent::ContextMenu) {
            Popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        return false;
    }

  private:
    QPointer<QWidget> window_;
};

}  // namespace

const MenuDef* FindMenu(int number) {
    for (const MenuDef& m : kMenus) {
        if (m.number == number) return &m;
    }
    return nullptr;
}

QMenu* BuildPopupMenu(int number, int popup, QWidget* parent,
                      const std::function<void(int command)>& onCommand) {
    const MenuDef* menu = FindMenu(number);
    // popup counts from 0. Menu 136 has one popup, so 0 builds "Edit" and 1 gives nullptr.
    if (!menu || popup < 0 || popup >= static_cast<int>(menu->popups.size())) return nullptr;
    const PopupDef& def = menu->popups[popup];
    auto* result = new QMenu(QString::fromUtf8(def.title), parent);
    for (const MenuItemDef& item : def.items) {
        if (item.command == 0) {
            result->addSeparator();
            continue;
        }
        QAction* action = result->addAction(QString::fromUtf8(item.text));
        action->setData(item.command);
        const int command = item.command;
        // The callback is captured by value because the menu outlives this call. With the menu as
        // context, the connection ends with it.
        QObject::connect(action, &QAction::triggered, result, [onCommand, command] {
            if (onCommand) onCommand(command);
        });
    }
    return result;
}

QAction* FindMenuCommand(const QMenu* menu, int command) {
    if (!menu) return nullptr;
    for (QAction* action : menu->actions()) {
        // A separator has no data, which toInt() would read as 0, so it is ruled out before the
        // comparison. Submenus are not searched.
        if (!action->isSeparator() && action->data().toInt() == command) return action;
    }
    return nullptr;
}

const AcceleratorTable* FindAcceleratorTable(int number) {
    for (const AcceleratorTable& t : kAccelerators) {
        if (t.number == number) return &t;
    }
    return nullptr;
}

bool InstallAccelerators(int table, QWidget* window, std::function<void(int command)> onCommand) {
    const AcceleratorTable* t = FindAcceleratorTable(table);
    if (!t || !window) return false;
    AcceleratorFilter::Instance().Install(window, t, std::move(onCommand));
    return true;
}

void RemoveAccelerators(QWidget* window) {
    if (window) AcceleratorFilter::Instance().Remove(window);
}

// The first append also switches on Alt+Space and the right click for this window, since it
// creates the holder.
void AppendSystemMenuSeparator(QWidget* window) {
    if (!window) return;
    SystemMenuHolder::Of(window, true)->items.push_back({0, {}, {}});
}

// command must not be 0: Build turns such an item into a separator and drops its text and
// callback.
void AppendSystemMenuItem(QWidget* window, int command, const QString& text,
                          std::function<void(int command)> onCommand) {
    if (!window) return;
    SystemMenuHolder::Of(window, true)->items.push_back({command, text, std::move(onCommand)});
}

// Each call builds a new menu, owned by the window. Asking does not create a holder, so a window
// without appended items stays as it was.
QMenu* SystemMenu(QWidget* window) {
    if (!window) return nullptr;
    SystemMenuHolder* holder = SystemMenuHolder::Of(window, false);
    return holder ? holder->Build() : nullptr;
}

}  // namespace varnix::res
