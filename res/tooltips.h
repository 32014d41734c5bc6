#pragma once

#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace varnix::res {

// The tip for a control number; nullopt: no tip. The default looks the number
// up in the string table.
using ToolTipLookup = std::function<std::optional<QString>(int id)>;

// Switches on the tooltips of the window's controls: the tip is the text whose
// number equals the number of the first control, in creation order, that is
// visible and whose rectangle holds the pointer (controls without a number do
// not count); none where that number has no text. The window's own controls
// only: a page inside it answers for its own controls when it has tooltips on.
void EnableToolTips(QWidget* window, ToolTipLookup lookup = {});
// The default lookup: the string-table text of that number, without its mnemonic.
std::optional<QString> StringTableTip(int id);
void DisableToolTips(QWidget* window);
bool ToolTipsEnabled(const QWidget* window);

// The whole text of a control that shows it cut to fit: while the pointer is on
// the control this is its tip, in place of the rule's. Empty: none.
void SetFullTextTip(QWidget* control, const QString& text);
QString FullTextTip(const QWidget* control);

// Over a list whose cell shows its text cut, the tip is that whole text.

// The control the rule picks at `pos` (window coordinates); nullptr when none.
QWidget* ToolHitTest(const QWidget* window, QPoint pos);
// The tip the window shows at `pos`; nullopt when none.
std::optional<QString> ToolTipTextAt(const QWidget* window, QPoint pos);

}  // namespace varnix::res
