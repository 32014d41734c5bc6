#pragma once

#include <QString>
#include <functional>
#include <span>

class QMenu;
class QAction;
class QWidget;

namespace varnix::res {

// Menus and accelerator tables as data.

struct MenuItemDef {
    int command;  // 0: a separator
    const char* text;
};
struct PopupDef {
    const char* title;
    std::span<const MenuItemDef> items;
};
struct MenuDef {
    int number;
    std::span<const PopupDef> popups;
};
// Menu 136: popup "Edit" of the files page. nullptr when there is no such menu.
const MenuDef* FindMenu(int number);

// Builds popup `popup` of menu `number` as a QMenu (parent `parent`); every
// item's command is its action's data() (an int). Choosing an item calls
// onCommand(command). nullptr when there is no such menu or popup.
QMenu* BuildPopupMenu(int number, int popup, QWidget* parent,
                      const std::function<void(int command)>& onCommand);
// The action of a command in a built menu; nullptr when none.
QAction* FindMenuCommand(const QMenu* menu, int command);

struct AcceleratorDef {
    int key;        // a Qt::Key
    int modifiers;  // Qt::KeyboardModifiers (Control, Shift, Alt)
    int command;
};
struct AcceleratorTable {
    int number;
    std::span<const AcceleratorDef> entries;
};
// Table 137: Ctrl+V 32780, Delete 32781. nullptr when there is no such table.
const AcceleratorTable* FindAcceleratorTable(int number);

// Translates the table's keys for every key press addressed to `window` or to
// any widget inside it, before the widget's own key handling (so an edit with
// the focus does not see them): onCommand(command) runs and the key goes no
// further. Ends with the window. Returns false when there is no such table.
bool InstallAccelerators(int table, QWidget* window, std::function<void(int command)> onCommand);
void RemoveAccelerators(QWidget* window);

// The window's system menu. Qt cannot add items to the menu the window manager
// draws on the title bar, so the window gets a menu of its own with the same
// role: it opens with Alt+Space (when the window manager leaves the key to the
// window) and with a right click on the window's background, and holds
// "Minimize" (when the window can be minimized) and "Close" (Alt+F4), then the
// items appended here. Choosing an appended item calls onCommand(command) with
// that item's command (the About item of the wizard is command 16).
void AppendSystemMenuSeparator(QWidget* window);
void AppendSystemMenuItem(QWidget* window, int command, const QString& text,
                          std::function<void(int command)> onCommand);
// The window's system menu as it would open now (nullptr when nothing was
// appended); for tests and for windows that open it in other ways.
QMenu* SystemMenu(QWidget* window);

}  // namespace varnix::res
