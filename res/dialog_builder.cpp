/*
 * Turns a dialog template into live Qt widgets on a given window and keeps enough data on them, as
 * dynamic properties, to look them up and refit them later. BuildDialog makes or accepts a widget
 * per definition, numbers it, gives it text and a place, and then makes a second pass that widens
 * or heightens labels whose text does not fit. The lookup functions and FitLabel depend on those
 * properties, so a widget without them is passed over or treated as unknown. Templates and control
 * definitions are kept as raw addresses, so they must outlive the windows built from them.
 * SetWindowText runs the same fitting again whenever a label's text changes.
 */
#include "res/dialog_builder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QWidget>
#include <algorithm>

#include "res/basic_controls.h"
#include "res/bitmaps.h"
#include "res/contrast.h"
#include "res/dialog_built.h"
#include "res/grow_layout.h"
#include "res/placement.h"
#include "res/strings.h"

namespace varnix::res {

using namespace built;

namespace {

// The counter lives on the window itself. An unset property reads as 0, so the first control gets
// 0, the next 1, and controls registered by hand continue the same sequence.
int NextOrder(QWidget* window) {
    const int order = window->property(kNextOrderProperty).toInt();
    window->setProperty(kNextOrderProperty, order + 1);
    return order;
}

// The definition is stored as an address and not copied; ControlDefOf casts it back. Without a
// definition the property is left as it was, so a fresh widget has none and the label fitting sees
// it as a plain obstacle.
void Number(QWidget* window, QWidget* control, int id, const ControlDef* def) {
    control->setProperty(kIdProperty, id);
    control->setProperty(kOrderProperty, NextOrder(window));
    if (def)
        control->setProperty(kDefProperty, QVariant::fromValue(reinterpret_cast<quintptr>(def)));
    if (id != kNoId) control->setObjectName(QStringLiteral("ctl%1").arg(id));
}

// All the bits of s must be set, not just one of them, which matters for a style made of several
// bits. An s of 0 passes.
bool Has(const ControlDef& c, Styles s) { return (c.styles & s) == s; }

void SetFocusPolicy(QWidget* w, const ControlDef& c) {
    // ClickFocus leaves a control without the tab-stop style reachable by mouse but not by Tab.
    w->setFocusPolicy(Has(c, style::TabStop) ? Qt::StrongFocus : Qt::ClickFocus);
}

QWidget* MakeStatic(const ControlDef& c, QWidget* parent) {
    auto* label = new StaticControl(parent);
    label->setTextFormat(Qt::PlainText);
    Qt::Alignment align = Qt::AlignTop | Qt::AlignLeft;
    if (Has(c, style::Center)) align = (align & ~Qt::AlignHorizontal_Mask) | Qt::AlignHCenter;
    // Tested after Center, so Right wins when both are set. Each step clears just its own axis, so
    // the vertical alignment chosen elsewhere survives.
    if (Has(c, style::Right)) align = (align & ~Qt::AlignHorizontal_Mask) | Qt::AlignRight;
    if (Has(c, style::CenterVert)) align = (align & ~Qt::AlignVertical_Mask) | Qt::AlignVCenter;
    label->setAlignment(align);
    // Windows statics wrap at word boundaries unless centred vertically (one line).
    label->setWordWrap(!Has(c, style::CenterVert));
    if (Has(c, style::Border)) label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->SetNotify(Has(c, style::Notify));
    return label;
}

// Kinds without a case, such as ones meant for a factory, fall through to a plain QWidget, so the
// result is not null. The parent's font must be set before this call, because the combo box
// measures its list with it.
QWidget* MakeDefault(const ControlDef& c, QWidget* parent, DialogUnits units) {
    switch (c.kind) {
        case ControlKind::StaticText:
            return MakeStatic(c, parent);
        case ControlKind::Picture:
        case ControlKind::Icon: {
            // The downcast holds because MakeStatic creates a StaticControl on its one path.
            auto* label = static_cast<StaticControl*>(MakeStatic(c, parent));
            label->setWordWrap(false);
            // Pictures are drawn opaque, over whatever lies beneath (a frame's caption).
            label->setAutoFillBackground(true);
            if (c.kind == ControlKind::Picture) {
                label->SetPicture(LoadBitmap(c.resource));
                label->setProperty(kDrawnWordsProperty, PictureWords(c.resource));
            } else {
                label->setPixmap(LoadIcon(c.resource).pixmap(32, 32));
            }
            return label;
        }
        case ControlKind::Edit: {
            if (Has(c, style::MultiLine)) {
                auto* edit = new QPlainTextEdit(parent);
                edit->setLineWrapMode(Has(c, style::AutoHScroll) ? QPlainTextEdit::NoWrap
                                                                 : QPlainTextEdit::WidgetWidth);
                // Both bars stay off even when the text is larger than the box; the view still
                // scrolls with the caret.
                edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                edit->setReadOnly(Has(c, style::ReadOnly));
                // Without this, Tab would insert a tab character and the keyboard could not leave
                // the field.
                edit->setTabChangesFocus(true);
                if (!Has(c, style::Border)) edit->setFrameShape(QFrame::NoFrame);
                SetFocusPolicy(edit, c);
                return edit;
            }
            auto* edit = new QLineEdit(parent);
            edit->setReadOnly(Has(c, style::ReadOnly));
            edit->setFrame(Has(c, style::Border));
            SetFocusPolicy(edit, c);
            return edit;
        }
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
        case ControlKind::OwnerDrawButton: {
            auto* button = new QPushButton(parent);
            if (c.kind == ControlKind::DefPushButton) button->setDefault(true);
            if (c.kind == ControlKind::OwnerDrawButton) button->setFlat(true);
            SetFocusPolicy(button, c);
            return button;
        }
        case ControlKind::CheckBox: {
            auto* box = new QCheckBox(parent);
            SetFocusPolicy(box, c);
            return box;
        }
        case ControlKind::RadioButton: {
            auto* radio = new QRadioButton(parent);
            SetFocusPolicy(radio, c);
            return radio;
        }
        case ControlKind::GroupBox: {
            auto* box = new GroupBoxControl(parent);
            box->setFlat(Has(c, style::Flat));
            box->setFocusPolicy(Qt::NoFocus);
            return box;
        }
        case ControlKind::ComboBox: {
            auto* combo = new QComboBox(parent);
            combo->setEditable(Has(c, style::DropDown));
            combo->setInsertPolicy(QComboBox::NoInsert);
            SetFocusPolicy(combo, c);
            // The template height is that of the dropped list; the box itself is one line.
            const int dropped = DialogYToPixels(c.rect.h, units);
            const int line = QFontMetrics(parent->font()).height();
            combo->setMaxVisibleItems(
                std::max(1, (dropped - combo->sizeHint().height()) / std::max(1, line)));
            return combo;
        }
        case ControlKind::ListView: {
            auto* list = new ReportList(parent);
            list->setRootIsDecorated(false);
            list->setItemsExpandable(false);
            list->setUniformRowHeights(true);
            list->setAllColumnsShowFocus(true);
            list->setSelectionBehavior(QAbstractItemView::SelectRows);
            list->setSelectionMode(Has(c, style::SingleSel) ? QAbstractItemView::SingleSelection
                                                            : QAbstractItemView::ExtendedSelection);
            list->setHeaderHidden(!Has(c, style::Report));
            list->header()->setSectionsClickable(!Has(c, style::NoSortHeader));
            list->header()->setSectionsMovable(false);
            list->header()->setStretchLastSection(false);
            // The list starts without columns; whoever fills it has to add them before items can
            // show text.
            list->setColumnCount(0);
            if (!Has(c, style::Border)) list->setFrameShape(QFrame::NoFrame);
            SetFocusPolicy(list, c);
            return list;
        }
        case ControlKind::UpDown: {
            auto* spin = new UpDownControl(parent);
            spin->SetSetBuddyInt(Has(c, style::SetBuddyInt));
            spin->SetArrowKeys(Has(c, style::ArrowKeys));
            spin->setFocusPolicy(Qt::NoFocus);
            return spin;
        }
        case ControlKind::Frame: {
            auto* frame = new QFrame(parent);
            if (Has(c, style::Sunken)) {
                frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            } else {
                frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
            }
            return frame;
        }
    }
    return new QWidget(parent);
}

// Decides whether clicks pass to the widget underneath. A factory's widget for a text or picture
// kind fails the cast below and keeps its mouse events, while one for a group box or frame loses
// them by kind alone.
bool LetsMouseThrough(const ControlDef& c, QWidget* w) {
    switch (c.kind) {
        case ControlKind::GroupBox:
        case ControlKind::Frame:
            return true;
        case ControlKind::StaticText:
        case ControlKind::Picture:
        case ControlKind::Icon:
            // Only the builder's own statics: a custom class decides for itself.
            if (auto* s = dynamic_cast<StaticControl*>(w)) return !s->Notify();
            return false;
        default:
            return false;
    }
}

// The room a label may grow into on its right: up to the next control beside
// it, within the group box or frame around it, within the window.
int RightLimit(const QWidget* label, const QRect& placed) {
    const QWidget* window = label->parentWidget();
    int limit = window->width();
    for (QWidget* other : ControlsInCreationOrder(window)) {
        if (other == label) continue;
        // The template rectangle is preferred to the current geometry because a neighbour may
        // already have grown. Measuring from the original places makes the result independent of
        // the order in which labels are fitted. Controls registered by hand have no such
        // rectangle, so their geometry is used.
        const QVariant v = other->property(kPlacedProperty);
        const QRect r = v.isValid() ? v.toRect() : other->geometry();
        const ControlDef* def = ControlDefOf(other);
        const bool box =
            def && (def->kind == ControlKind::GroupBox || def->kind == ControlKind::Frame);
        if (box) {
            // A box limits the label just when it encloses it completely; other boxes are ignored,
            // since they lie beneath the controls. The 2 pixels keep the text off the border.
            if (r.contains(placed)) limit = std::min(limit, r.right() - 2);
            continue;
        }
        // Beside means that the vertical spans overlap and the other control starts further right.
        // For a label at x 10 and a neighbour at x 120 the limit is 118, which FitLabel turns into
        // a room of 118 - 10 + 1 = 109 pixels. Hidden neighbours count too, as they may be shown
        // later.
        const bool beside = r.top() < placed.bottom() && r.bottom() > placed.top();
        if (beside && r.left() > placed.left()) limit = std::min(limit, r.left() - 2);
    }
    return limit;
}

// The room below a label: down to the next text under it, which it must not
// cover, within the window.
int BottomLimit(const QWidget* label, const QRect& placed) {
    const QWidget* window = label->parentWidget();
    int limit = window->height();
    for (QWidget* other : ControlsInCreationOrder(window)) {
        if (other == label) continue;
        const ControlDef* def = ControlDefOf(other);
        // The test reads the template's Hidden style, not the current visibility, so a text hidden
        // at run time still holds its room. Edits, buttons and controls without a definition do
        // not stop the growth.
        if (!def || def->kind != ControlKind::StaticText || (def->styles & style::Hidden)) continue;
        const QVariant v = other->property(kPlacedProperty);
        const QRect r = v.isValid() ? v.toRect() : other->geometry();
        const bool under = r.left() < placed.right() && r.right() > placed.left();
        if (under && r.top() > placed.top()) limit = std::min(limit, r.top() - 1);
    }
    return limit;
}

// A label's text measured in its font, as the label draws it.
QSize TextSize(const QLabel* label, int width) {
    const QFontMetrics fm(label->font());
    int flags = int(label->alignment());
    if (label->wordWrap()) flags |= Qt::TextWordWrap;
    // The huge height leaves the text unbounded downwards, so the result tells how tall it becomes
    // at this width. Passing a huge width as well yields the natural width, broken only at line
    // breaks in the text.
    return fm.boundingRect(QRect(0, 0, width, 100000), flags, label->text()).size();
}

// Dialog units come from one font's average letter, so a text of wide letters,
// or drawn in the scalable font of a high-density screen, may not fit the
// rectangle the template gives: the label then grows, first sideways into the
// room beside it, then downwards when it wraps.
void FitLabel(QWidget* w) {
    auto* label = dynamic_cast<StaticControl*>(w);
    const ControlDef* def = ControlDefOf(w);
    const QVariant v = w->property(kPlacedProperty);
    // This guard lets SetWindowText call the function for any widget. It also makes the call
    // during BuildDialog's first loop do nothing, since the placed rectangle is recorded after the
    // text is set.
    if (!label || !def || def->kind != ControlKind::StaticText || !v.isValid()) return;
    if (!label->pixmap().isNull()) return;
    const QRect placed = v.toRect();
    // Each fit starts from the template rectangle and not from the last result, so growth does not
    // add up over repeated text changes, and a shorter or empty text brings the label back to its
    // original size.
    QRect rect = placed;
    if (!label->text().isEmpty()) {
        // What the frame and margins take. Text is measured against the inside width, while
        // rectangles are outer sizes, so this is added or subtracted at each crossing.
        const int extraW = w->width() - w->contentsRect().width();
        const int extraH = w->height() - w->contentsRect().height();
        const QSize natural = TextSize(label, 100000);
        const int room = RightLimit(w, placed) - placed.left() + 1;
        const QSize inside(placed.width() - extraW, placed.height() - extraH);
        auto fits = [&](int width) {
            const QSize need = TextSize(label, width);
            // The width test catches a single long word that cannot be wrapped; the height test
            // catches wrapped text with too many lines.
            return need.width() <= width && need.height() <= inside.height();
        };
        if (!fits(inside.width())) {
            const int wanted = std::max(placed.width(), natural.width() + extraW);
            // Takes the natural width, capped by the room, but does not go below the template
            // width. Placed at 100 with natural 130 and room 120 the label becomes 120 wide and
            // has to wrap; with room 80 it stays at 100.
            const int width = std::min(wanted, std::max(room, placed.width()));
            const Qt::Alignment h = label->alignment() & Qt::AlignHorizontal_Mask;
            // Keeps the anchor of the alignment. For a label covering x 100 to 199 that becomes
            // 120 wide, right alignment moves the left edge to 199 - 120 + 1 = 80, and centring
            // moves it to 100 - 20 / 2 = 90. setLeft changes the width as a side effect, so
            // setWidth has to follow.
            if (h & Qt::AlignRight) {
                rect.setLeft(placed.right() - width + 1);
            } else if (h & Qt::AlignHCenter) {
                rect.setLeft(placed.left() - (width - placed.width()) / 2);
            }
            rect.setWidth(width);
            const int height = TextSize(label, width - extraW).height() + extraH;
            // A longer text than the room holds stays cut (its window may show it whole).
            const int room = BottomLimit(w, placed) - placed.top() + 1;
            // A label that does not wrap gains nothing from more height and keeps the template's.
            if (label->wordWrap() && height > rect.height())
                rect.setHeight(std::min(height, std::max(room, placed.height())));
        }
    }
    // A label that follows its window's growth keeps it.
    SetBaseGeometry(w, rect);
}

}  // namespace

// The order of the steps matters: font and size go on the window first, since controls are
// measured against them, and fitting waits until each control has its place. The window must not
// be null here, as the overload taking a number checks that and this one does not.
DialogUnits BuildDialog(const DialogTemplate& dialog, QWidget* window,
                        const ControlFactory& factory) {
    InstallAccessibleFactories();
    const QFont font = DialogFont(dialog);
    const DialogUnits units = DialogUnitsFor(dialog.fontFace, dialog.fontPointSize);
    window->setProperty(kTemplateProperty,
                        QVariant::fromValue(reinterpret_cast<quintptr>(&dialog)));
    window->setProperty(kUnitsXProperty, units.baseX);
    window->setProperty(kUnitsYProperty, units.baseY);
    window->setFont(font);

    if (window->isWindow()) {
        const Styles ds = dialog.styles;
        Qt::WindowFlags flags = (ds & dialog_style::AppWindow) ? Qt::Window : Qt::Dialog;
        // Switches off the default title bar buttons, so that just those the template asks for
        // appear.
        flags |= Qt::CustomizeWindowHint;
        if (ds & dialog_style::Caption) flags |= Qt::WindowTitleHint;
        if (ds & dialog_style::SysMenu)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (ds & dialog_style::MinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
        // Changing the flags of a visible window hides it, so this belongs before the window is
        // shown.
        window->setWindowFlags(flags);
        window->setWindowTitle(QString::fromUtf8(dialog.caption));
        // The desktop's palette, each text readable on its background.
        FollowReadablePalette(window);
        KeepOnScreen(window);
    }
    // Must precede the fitting pass, because RightLimit and BottomLimit start from the window's
    // width and height.
    window->setFixedSize(DialogSizeToPixels(dialog.width, dialog.height, units));

    // A page's title: its caption when the template has one, else its host's.
    if (!window->isWindow() && dialog.caption && *dialog.caption) {
        window->setAccessibleName(QString::fromUtf8(dialog.caption));
    }

    std::vector<QWidget*> below;  // frames and group boxes, kept under the other controls
    QWidget* previous = nullptr;
    for (const ControlDef& c : dialog.controls) {
        // An empty factory and one that returns null both lead to the builder's own widget.
        QWidget* w = factory ? factory(c, window) : nullptr;
        if (w) {
            // The lookups search direct children, so a factory's widget placed elsewhere would not
            // be found by its number.
            if (w->parentWidget() != window) w->setParent(window);
        } else {
            w = MakeDefault(c, window, units);
        }
        w->setFont(font);
        // Number stores the address of this element, so c must be a reference into the template
        // and not a loop copy.
        Number(window, w, c.id, &c);
        LinkLabel(window, w, c);
        if (c.text && *c.text) SetWindowText(w, QString::fromUtf8(c.text));
        UpdateAccessibleName(w);

        QRect rect = DialogRectToPixels(c.rect, units);
        if (c.kind == ControlKind::Picture || c.kind == ControlKind::Icon) {
            // Picture statics take the size of their picture.
            if (auto* label = dynamic_cast<QLabel*>(w)) {
                const QPixmap pixmap = label->pixmap();
                // The device-independent size keeps a high-density pixmap at its intended layout
                // size: 64 pixels at ratio 2 take 32.
                if (!pixmap.isNull()) rect.setSize(pixmap.deviceIndependentSize().toSize());
            }
        } else if (c.kind == ControlKind::ComboBox) {
            if (auto* combo = dynamic_cast<QComboBox*>(w)) {
                // Uses the height of the closed box, because the template's height includes the
                // dropped list, which MakeDefault has already turned into a row count.
                rect.setHeight(std::min(rect.height(), combo->sizeHint().height()));
            }
        }
        w->setGeometry(rect);
        w->setProperty(kPlacedProperty, rect);

        if (c.kind == ControlKind::UpDown && (c.styles & style::AutoBuddy)) {
            auto* spin = dynamic_cast<UpDownControl*>(w);
            // The buddy is the control directly before in the template and must be a single-line
            // edit. For the first control, or after another kind, the cast gives null and the
            // arrows stay without a buddy.
            auto* buddy = dynamic_cast<QLineEdit*>(previous);
            if (spin && buddy) spin->SetBuddy(buddy, (c.styles & style::AlignRight) != 0);
        }
        if (LetsMouseThrough(c, w)) w->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (c.kind == ControlKind::GroupBox || c.kind == ControlKind::Frame) below.push_back(w);
        if (c.styles & style::Disabled) w->setEnabled(false);
        // Set explicitly either way: a child added to a window that is already visible stays
        // hidden until it is shown.
        w->setVisible(!(c.styles & style::Hidden));
        previous = w;
    }
    // Each lower() puts a widget at the very bottom, so going backwards preserves creation order
    // among the boxes: for A then B, B is lowered first and A ends beneath it.
    for (auto it = below.rbegin(); it != below.rend(); ++it) (*it)->lower();
    LinkLabelsAfter(window);
    // Once every control has its place, so that the room beside each is known.
    for (QWidget* w : ControlsInCreationOrder(window)) {
        FitLabel(w);
        UpdateAccessibleName(w);
    }
    OrderTabsByPlace(window);

    if (dialog.styles & dialog_style::Disabled) window->setEnabled(false);
    if (dialog.styles & dialog_style::Hidden) window->setVisible(false);
    return units;
}

// Fails before touching anything when the number is unknown or the window is null.
bool BuildDialog(int templateNumber, QWidget* window, const ControlFactory& factory) {
    const DialogTemplate* t = FindTemplate(templateNumber);
    if (!t || !window) return false;
    BuildDialog(*t, window, factory);
    return true;
}

std::vector<QWidget*> ControlsInCreationOrder(const QWidget* window) {
    std::vector<QWidget*> controls;
    if (!window) return controls;
    for (QObject* child : window->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w->property(kOrderProperty).isValid()) controls.push_back(w);
    }
    // Sorting is needed because child order is not creation order: lowering a widget moves it to
    // the front of its parent's child list, and BuildDialog lowers the boxes. Children without an
    // order property, such as helper widgets, are left out above.
    std::stable_sort(controls.begin(), controls.end(), [](QWidget* a, QWidget* b) {
        return a->property(kOrderProperty).toInt() < b->property(kOrderProperty).toInt();
    });
    return controls;
}

// When several controls share a number, the one created first wins, whatever its position among
// the children. Controls without a number cannot be found this way, since kNoId is turned down at
// once.
QWidget* Control(const QWidget* window, int id) {
    if (!window || id == kNoId) return nullptr;
    // The first in creation order; found without sorting, since the wizard
    // looks controls up all the time.
    QWidget* found = nullptr;
    int foundOrder = 0;
    for (QObject* child : window->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || ControlId(w) != id) continue;
        const QVariant order = w->property(kOrderProperty);
        if (order.isValid() && (!found || order.toInt() < foundOrder)) {
            found = w;
            foundOrder = order.toInt();
        }
    }
    return found;
}

int ControlId(const QWidget* control) {
    if (!control) return kNoId;
    const QVariant v = control->property(kIdProperty);
    return v.isValid() ? v.toInt() : kNoId;
}

// The control gets no definition, text or placement here, so the caller sets those. Registering
// the same widget again gives it a new order number at the end.
void RegisterControl(QWidget* window, QWidget* control, int id) {
    if (!window || !control) return;
    if (control->parentWidget() != window) control->setParent(window);
    Number(window, control, id, nullptr);
}

DialogUnits UnitsOf(const QWidget* window) {
    DialogUnits units;
    if (window && window->property(kUnitsXProperty).isValid()) {
        units.baseX = window->property(kUnitsXProperty).toInt();
        units.baseY = window->property(kUnitsYProperty).toInt();
    }
    return units;
}

// The pointer is borrowed from whoever called BuildDialog, and is valid as long as that template
// exists.
const DialogTemplate* TemplateOf(const QWidget* window) {
    if (!window) return nullptr;
    const QVariant v = window->property(kTemplateProperty);
    return v.isValid() ? reinterpret_cast<const DialogTemplate*>(v.value<quintptr>()) : nullptr;
}

const ControlDef* ControlDefOf(const QWidget* control) {
    if (!control) return nullptr;
    const QVariant v = control->property(kDefProperty);
    return v.isValid() ? reinterpret_cast<const ControlDef*>(v.value<quintptr>()) : nullptr;
}

QString WindowText(const QWidget* w) {
    if (!w) return {};
    if (auto* label = dynamic_cast<const QLabel*>(w)) return label->text();
    if (auto* button = dynamic_cast<const QAbstractButton*>(w)) return button->text();
    if (auto* box = dynamic_cast<const QGroupBox*>(w)) return box->title();
    if (auto* edit = dynamic_cast<const QLineEdit*>(w)) return edit->text();
    if (auto* edit = dynamic_cast<const QPlainTextEdit*>(w)) return edit->toPlainText();
    if (auto* combo = dynamic_cast<const QComboBox*>(w)) return combo->currentText();
    // indexOfProperty sees properties declared by the class, not dynamic ones, so this serves
    // custom controls with a text of their own. Real windows are excluded and report their title.
    if (!w->isWindow() && w->metaObject()->indexOfProperty("text") >= 0) {
        return w->property("text").toString();
    }
    return w->windowTitle();
}

void SetWindowText(QWidget* w, const QString& text) {
    if (!w) return;
    if (auto* label = dynamic_cast<QLabel*>(w)) {
        label->setText(text);
    } else if (auto* button = dynamic_cast<QAbstractButton*>(w)) {
        button->setText(text);
        // A caption takes its mnemonic with it; a picture keeps that of its words.
        const QString words = w->property(kDrawnWordsProperty).toString();
        // Has to follow setText, which replaces the shortcut with the mnemonic of the new caption,
        // or with none.
        if (!words.isEmpty()) button->setShortcut(QKeySequence::mnemonic(words));
    } else if (auto* box = dynamic_cast<QGroupBox*>(w)) {
        box->setTitle(text);
    } else if (auto* edit = dynamic_cast<QLineEdit*>(w)) {
        edit->setText(text);
    } else if (auto* edit = dynamic_cast<QPlainTextEdit*>(w)) {
        edit->setPlainText(text);
    } else if (auto* combo = dynamic_cast<QComboBox*>(w)) {
        if (combo->isEditable()) {
            combo->setEditText(text);
        } else {
            // findText returns -1 for a text that is not in the list, and that index clears the
            // selection.
            combo->setCurrentIndex(combo->findText(text));
        }
    } else if (!w->isWindow() && w->metaObject()->indexOfProperty("text") >= 0) {
        w->setProperty("text", text);
    } else {
        w->setWindowTitle(text);
        // A page inside another window has no title bar: its title is spoken.
        if (!w->isWindow() && TemplateOf(w)) w->setAccessibleName(text);
    }
    // Refits a label to its new text from its template rectangle; other widgets are returned from
    // at once.
    FitLabel(w);
    UpdateAccessibleNames(w);
}

}  // namespace varnix::res
