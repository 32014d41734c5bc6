/*
 * Implements dialog widgets on top of Qt, together with the view a screen reader gets of an edit
 * that has spin arrows. UpDownControl::SetBuddy ties arrows to an edit by an event filter and a
 * property on the edit; SpinEditFactory looks for that property, and SpinEditAccessible follows it
 * back to the range. A click or an arrow key goes through StepBy, which takes the current value,
 * steps and clamps it and, with setBuddyInt_, writes it to the edit, whose text change is then
 * announced. The factory takes effect only once InstallAccessibleFactories has run.
 */
#include "res/basic_controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

#include "res/contrast.h"
#include "res/outline_style.h"
#include "res/table_accessible.h"

namespace varnix::res {

namespace {

constexpr char kArrowsProperty[] = "varnixSpinArrows";  // on a buddy: its arrows

// An edit with spin arrows is a spin button to a screen reader: it speaks the
// number and its range, and Up and Down change a value it hears.
class SpinEditAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit SpinEditAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::SpinBox) {}

    QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }
    UpDownControl* Arrows() const {
        return qobject_cast<UpDownControl*>(Edit()->property(kArrowsProperty).value<QObject*>());
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        // The class has two bases, so the cast must pick the value interface's own address before
        // it becomes void*; plain this would point to the wrong part.
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return Edit()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !Edit()->isReadOnly();
        s.readOnly = Edit()->isReadOnly();
        return s;
    }

    QVariant currentValue() const override {
        bool ok = false;
        const int value = Edit()->text().toInt(&ok);
        return ok ? QVariant(value) : QVariant();
    }
    // As if typed: a number out of range is the edit's to refuse, as a typed one is.
    void setCurrentValue(const QVariant& value) override {
        Edit()->setText(QString::number(value.toInt()));
    }
    QVariant maximumValue() const override {
        const UpDownControl* a = Arrows();
        // The range may run downwards: Lower 100 and Upper 0 still report 100 as the maximum.
        return a ? std::max(a->Lower(), a->Upper()) : QVariant();
    }
    QVariant minimumValue() const override {
        const UpDownControl* a = Arrows();
        return a ? std::min(a->Lower(), a->Upper()) : QVariant();
    }
    QVariant minimumStepSize() const override { return 1; }
};

QAccessibleInterface* SpinEditFactory(const QString&, QObject* object) {
    auto* edit = qobject_cast<QLineEdit*>(object);
    // The class name is ignored and the property decides, so plain edits get null and are left to
    // Qt's other factories.
    if (edit && edit->property(kArrowsProperty).isValid()) return new SpinEditAccessible(edit);
    return nullptr;
}

void AnnounceValue(QLineEdit* edit) {
    if (!QAccessible::isActive()) return;
    QAccessibleValueChangeEvent event(edit, edit->text());
    QAccessible::updateAccessibility(&event);
}

}  // namespace

StaticControl::StaticControl(QWidget* parent) : QLabel(parent) {}

void StaticControl::SetNotify(bool notify) {
    notify_ = notify;
    setAttribute(Qt::WA_TransparentForMouseEvents, !notify);
}

void StaticControl::SetPicture(const QPixmap& picture) {
    // The picture is kept as given, so that changeEvent can derive each new version from it and
    // not from one already adapted to an older palette.
    picture_ = picture;
    setPixmap(PictureFor(picture_, palette()));
}

void StaticControl::changeEvent(QEvent* event) {
    // A label showing text has a null picture_, and setPixmap would wipe that text.
    if (event->type() == QEvent::PaletteChange && !picture_.isNull())
        setPixmap(PictureFor(picture_, palette()));
    QLabel::changeEvent(event);
}

// A value read by keyboard shows where the focus is, as a button does; the
// text cursor alone is hardly seen.
void StaticControl::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus() || !(textInteractionFlags() & Qt::TextSelectableByKeyboard)) return;
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(backgroundRole());
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void StaticControl::mousePressEvent(QMouseEvent* event) {
    if (notify_ && event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void StaticControl::mouseReleaseEvent(QMouseEvent* event) {
    if (notify_ && event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        event->accept();
        // Letting go outside the label cancels the click. pressed_ is already cleared, so a slot
        // that runs its own event loop finds no press pending.
        if (rect().contains(event->position().toPoint())) emit clicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

GroupBoxControl::GroupBoxControl(QWidget* parent) : QGroupBox(parent) {}

void GroupBoxControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics fm(font());
    const int top = fm.height() / 2;
    // The frame's top line runs through the middle of the caption: a font height of 16 puts it at
    // 8. drawRect paints one pixel past the rectangle's width and height, hence the -1 on both.
    const QRect frame = rect().adjusted(0, top, -1, -1);
    const QPalette& pal = palette();
    // The line stands out from the window in every palette; an etched box has
    // its light line beside it.
    if (!isFlat()) {
        painter.setPen(pal.color(QPalette::Light));
        painter.drawRect(frame.translated(1, 1));
    }
    painter.setPen(OutlineColour(pal));
    painter.drawRect(frame);
    const QString text = title();
    if (text.isEmpty()) return;
    // The caption starts one average character in and blanks the line behind it.
    const int average = fm.horizontalAdvance(QStringLiteral(
                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                        52;
    const int indent = std::max(4, average + 2);
    QRect caption(indent, 0, fm.horizontalAdvance(text) + 4, fm.height());
    caption = caption.intersected(rect());
    painter.fillRect(caption, pal.color(backgroundRole()));
    painter.setPen(
        pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(caption, Qt::AlignCenter | Qt::TextShowMnemonic, text);
}

UpDownControl::UpDownControl(QWidget* parent) : QWidget(parent) {}

void UpDownControl::SetBuddy(QLineEdit* buddy, bool alignRight) {
    if (QLineEdit* old = Buddy()) old->removeEventFilter(this);
    buddy_ = buddy;
    buddyAlive_ = buddy;
    if (!buddy) return;
    buddy->installEventFilter(this);
    // This has to come before the query below, which makes a view if the edit has none: the
    // factory chooses the kind by this property.
    buddy->setProperty(kArrowsProperty, QVariant::fromValue<QObject*>(this));
    // A view made of the edit before it had arrows goes, so the next is a spin button's.
    if (QAccessibleInterface* view = QAccessible::queryAccessibleInterface(buddy);
        view && !dynamic_cast<SpinEditAccessible*>(view))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(view));
    // Typed and stepped changes both arrive here. The lambda can hold the bare pointer because the
    // connection ends when either the edit or these arrows are destroyed.
    connect(buddy, &QLineEdit::textChanged, this, [buddy] { AnnounceValue(buddy); });
    if (alignRight) {
        const QRect b = buddy->geometry();
        // The arrows take the edit's right end, so both need the same parent. For an edit at x 10,
        // 60 wide, and arrows 16 wide, right() is 69, the arrows go to 54 and the edit keeps 44
        // pixels, up to 53.
        const int w = std::min(width(), b.width());
        setGeometry(b.right() - w + 1, b.top(), w, b.height());
        buddy->resize(b.width() - w, b.height());
    }
    if (setBuddyInt_) buddy->setText(QString::number(pos_));
}

void UpDownControl::SetRange(int lower, int upper) {
    // Like the Windows control, a new range leaves the buddy's text alone.
    lower_ = lower;
    upper_ = upper;
    // std::clamp needs its smaller bound first, which min and max ensure for a range that runs
    // downwards. If 0 to 100 becomes 0 to 50, a pos_ of 80 drops to 50 while the edit still shows
    // 80.
    pos_ = std::clamp(pos_, std::min(lower_, upper_), std::max(lower_, upper_));
}

void UpDownControl::SetPos(int pos) {
    pos_ = std::clamp(pos, std::min(lower_, upper_), std::max(lower_, upper_));
    if (QLineEdit* buddy = Buddy(); setBuddyInt_ && buddy) buddy->setText(QString::number(pos_));
    update();
}

int UpDownControl::Pos() const {
    // The edit's text wins over pos_, since the user may have typed in it. A typed 250 in a range
    // of 0 to 100 counts as 100; text that is no number falls back to the last pos_.
    if (QLineEdit* buddy = Buddy(); setBuddyInt_ && buddy) {
        bool ok = false;
        const int value = buddy->text().trimmed().toInt(&ok);
        if (ok) return std::clamp(value, std::min(lower_, upper_), std::max(lower_, upper_));
    }
    return pos_;
}

void UpDownControl::StepBy(int delta) {
    // The up arrow moves towards the upper end of the range, whichever way it runs.
    const int step = upper_ >= lower_ ? delta : -delta;
    // With setBuddyInt_, Pos picks up a typed number, so 42 typed over an old 5 steps to 43. At
    // the end of the range SetPos clamps to the same value and no signal goes out.
    const int before = Pos();
    SetPos(before + step);
    if (pos_ != before) emit positionChanged(pos_);
}

void UpDownControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int half = height() / 2;
    const QRect parts[2] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
    for (int i = 0; i < 2; ++i) {
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = parts[i];
        button.state |= QStyle::State_Raised;
        if ((i == 0 && pressed_ == 1) || (i == 1 && pressed_ == -1)) {
            button.state |= QStyle::State_Sunken;
            button.state &= ~QStyle::State_Raised;
        }
        style()->drawControl(QStyle::CE_PushButtonBevel, &button, &painter, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = parts[i].adjusted(2, 1, -2, -1);
        style()->drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                               &arrow, &painter, this);
    }
}

void UpDownControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) return;
    // The same halves as painted: the middle row of an odd height is the lower one's.
    const int half = height() / 2;
    pressed_ = event->position().y() < half ? 1 : -1;
    StepBy(pressed_);
    update();
}

void UpDownControl::mouseReleaseEvent(QMouseEvent*) {
    pressed_ = 0;
    update();
}

bool UpDownControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == buddyAlive_.data() && arrowKeys_ && event->type() == QEvent::KeyPress &&
        isEnabled()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keypad arrows carry KeypadModifier and count as plain ones; with Shift, Ctrl or Alt the
        // key stays the edit's.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Up) {
                StepBy(1);
                return true;
            }
            if (key->key() == Qt::Key_Down) {
                StepBy(-1);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

ReportList::ReportList(QWidget* parent) : QTreeWidget(parent) { ExposeAsTable(this); }

void ReportList::focusInEvent(QFocusEvent* event) {
    // Without a current row Qt's own handler would make the first one current, so the first
    // selected row is made current beforehand. NoUpdate leaves the selection as it was.
    if (!currentIndex().isValid()) {
        const QList<QTreeWidgetItem*> selected = selectedItems();
        if (!selected.isEmpty()) setCurrentItem(selected.first(), 0, QItemSelectionModel::NoUpdate);
    }
    QTreeWidget::focusInEvent(event);
    if (!QAccessible::isActive()) return;
    // The focus event names the row as a child of the list, so that a screen reader speaks the row
    // and not just the list; with no focused row nothing is sent.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface* row = list ? list->focusChild() : nullptr;
    if (!row) return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(list->indexOfChild(row));
    QAccessible::updateAccessibility(&focus);
}

void ReportList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (hasFocus()) {
        QTreeWidget::currentChanged(current, previous);
        return;
    }
    // The tree view's own step would announce the row as focused.
    QAbstractItemView::currentChanged(current, previous);  // NOLINT(bugprone-parent-virtual-call)
    viewport()->update();
}

void InstallAccessibleFactories() {
    // A static local is initialised once, so repeated calls do not install the factory again; the
    // comma operator turns the void call into true.
    static const bool installed = (QAccessible::installFactory(SpinEditFactory), true);
    (void)installed;
}

}  // namespace varnix::res
