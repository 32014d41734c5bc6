#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

#include "res/templates.h"

class QWidget;

namespace varnix::res {

// Dialog base units: pixels per 4 horizontal and per 8 vertical dialog units.
// "MS Sans Serif" 8 gives 6 x 13.
struct DialogUnits {
    int baseX = 6;
    int baseY = 13;
};

// The template's font: "MS Sans Serif" is loaded from Debian's fonts-wine folder
// (or $VARNIX_DIALOG_FONT_DIR) on first use; without it, the closest sans font.
// The pixel size is the point size at 96 dots per inch, as Windows sizes it.
// On a screen of device pixel ratio above 1 a bitmap font gives way to a
// scalable sans font sized to keep within the same dialog units.
QFont DialogFont(const DialogTemplate& dialog);
QFont DialogFont(const char* face, int pointSize);
// The template font's dialog units, the same on every screen: the layout.
DialogUnits DialogUnitsFor(const char* face, int pointSize);
// True when the real "MS Sans Serif" was found and is used.
bool HaveDialogFont();

// x: average advance of A-Z and a-z, rounded; y: the font's height.
DialogUnits UnitsForFont(const QFont& font);

// Windows' MapDialogRect: each edge converted on its own, rounded.
QRect DialogRectToPixels(const DialogRect& rect, DialogUnits units);
QSize DialogSizeToPixels(int width, int height, DialogUnits units);
int DialogXToPixels(int x, DialogUnits units);
int DialogYToPixels(int y, DialogUnits units);

// Makes the widget for a control instead of the builder; return nullptr to let
// the builder make its own. The widget is placed, numbered and styled (hidden,
// disabled) by the builder afterwards; `parent` is the dialog.
using ControlFactory = std::function<QWidget*(const ControlDef& control, QWidget* parent)>;

// Builds the template's controls as direct children of `dialog`, in creation
// order, at their pixel rectangles; sets the dialog's font, fixed size, window
// flags (for top-level templates) and caption (the template's). Child templates
// with the hidden style are left hidden and those with the disabled style
// disabled. Texts from the string table are not put on: the window does that
// when it opens (SetTextFromStringTable). Returns the units used.
//
// Widgets made for each kind (unless the factory makes one):
//   StaticText, Picture, Icon  StaticControl (res/basic_controls.h)
//   Edit                       QLineEdit; with MultiLine a QPlainTextEdit
//   PushButton, DefPushButton  QPushButton (DefPushButton: setDefault)
//   OwnerDrawButton            QPushButton, flat, showing its template text
//   CheckBox / RadioButton     QCheckBox / QRadioButton
//   GroupBox                   QGroupBox (no children; below all other controls)
//   ComboBox                   QComboBox (editable with DropDown)
//   ListView                   QTreeWidget set up as a report list
//   UpDown                     UpDownControl (res/basic_controls.h)
//   Frame                      QFrame
// Group boxes, frames and labels that do not notify let the mouse through to
// whatever lies under them, as on Windows.
// Screen readers: a control without a caption of its own (edit, combo box,
// list, spin arrows) is named by its label, the static text created before it
// (past other such controls), else by its tip (the string of its number); a
// button, box or label speaks its caption, or its tip while it has none. The
// names follow the captions as SetWindowText changes them. A page (a child
// template) is named by its caption.
DialogUnits BuildDialog(const DialogTemplate& dialog, QWidget* window,
                        const ControlFactory& factory = {});
// false when there is no such template.
bool BuildDialog(int templateNumber, QWidget* window, const ControlFactory& factory = {});

// The control with that number among the window's children (not recursive:
// a page's controls are found on the page); nullptr when none.
QWidget* Control(const QWidget* window, int id);
template <class T>
T* ControlAs(const QWidget* window, int id) {
    return dynamic_cast<T*>(Control(window, id));
}
// The number of a control, kNoId when it has none.
int ControlId(const QWidget* control);
// The window's numbered and unnumbered controls, in creation order.
std::vector<QWidget*> ControlsInCreationOrder(const QWidget* window);
// Makes a widget made by hand a control of `window` with that number, after
// those created so far.
void RegisterControl(QWidget* window, QWidget* control, int id);
// The units the window was built with (6 x 13 when it was not built).
DialogUnits UnitsOf(const QWidget* window);
// The template the window was built from; nullptr when it was not built.
const DialogTemplate* TemplateOf(const QWidget* window);
const ControlDef* ControlDefOf(const QWidget* control);

// The window text of any widget: a label's, a button's or a group box's
// caption, an edit's or a combo box's text; any other window's title.
QString WindowText(const QWidget* window);
// A picture button speaks the words drawn on it, and its mnemonic is among
// them ("B&urn!"); its caption and tip become its description.
void SetDrawnWords(QWidget* control, const QString& words);
// The words without the mnemonic marker; empty when it shows none.
QString DrawnWords(const QWidget* control);

// A screen reader names `control` by the label's caption. A text beside a
// caption label is named by its own text, as the label is read on its own (and
// as the value's label where it is its buddy); a text in a group box by the
// box's caption and its own text. No mnemonic link is made.
void NameByLabel(QWidget* label, QWidget* control);
// A text the keyboard reaches: Tab stops on it and its text can be selected.
void MakeFocusableField(QWidget* control);

// Controls sorted as read: by rows from the top, each row from the left.
std::vector<QWidget*> VisualOrder(std::vector<QWidget*> widgets);
// The window's tab stops (its focusable controls and those of the pages
// inside it) in visual order.
std::vector<QWidget*> TabStopsByPlace(QWidget* window);
// Tab goes through them in that order; the builder does this for every
// window, a host again once its pages are placed.
void OrderTabsByPlace(QWidget* window);
// Gives the focus to the first shown and enabled tab stop of the window (or
// page) in visual order; false when it has none. Before the window shows,
// this is where its focus will be.
bool FocusFirstControl(QWidget* window);
void SetWindowText(QWidget* window, const QString& text);

}  // namespace varnix::res
