#include <QAbstractButton>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "res/dialog_builder.h"
#include "res/dialog_built.h"
#include "res/strings.h"

namespace varnix::res {

using namespace built;

namespace {

// Controls that a screen reader names by their own caption.
bool NamedByOwnText(ControlKind kind) {
    switch (kind) {
        case ControlKind::StaticText:
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
        case ControlKind::OwnerDrawButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
        case ControlKind::GroupBox:
            return true;
        default:
            return false;
    }
}

QWidget* LabelOf(const QWidget* control) {
    return qobject_cast<QWidget*>(control->property(kLabelProperty).value<QObject*>());
}

bool Captionless(ControlKind kind) {
    switch (kind) {
        case ControlKind::Edit:
        case ControlKind::ComboBox:
        case ControlKind::ListView:
        case ControlKind::UpDown:
            return true;
        default:
            return false;
    }
}

void Link(QWidget* label, QWidget* control) {
    // The label's mnemonic takes the keyboard to the first control it names.
    if (auto* l = dynamic_cast<QLabel*>(label); l && !l->buddy()) l->setBuddy(control);
    control->setProperty(kLabelProperty, QVariant::fromValue<QObject*>(label));
    QVariantList named = label->property(kLabelledProperty).toList();
    named << QVariant::fromValue<QObject*>(control);
    label->setProperty(kLabelledProperty, named);
}

}  // namespace

namespace built {

// The label of a control without a caption of its own is the static text
// created before it, past other controls without captions, as screen readers
// take it on Windows; a group box just before it names it too. A button, box
// or frame in between ends the search.
void LinkLabel(QWidget* window, QWidget* control, const ControlDef& c) {
    if (!Captionless(c.kind)) return;
    const std::vector<QWidget*> controls = ControlsInCreationOrder(window);
    auto it = std::find(controls.begin(), controls.end(), control);
    QWidget* label = nullptr;
    bool first = true;
    while (it != controls.begin()) {
        QWidget* before = *--it;
        const ControlDef* def = ControlDefOf(before);
        if (!def) break;
        const bool box = first && def->kind == ControlKind::GroupBox && def->text && *def->text &&
                         def->rect.x <= c.rect.x && def->rect.y <= c.rect.y &&
                         def->rect.x + def->rect.w >= c.rect.x + c.rect.w &&
                         def->rect.y + def->rect.h >= c.rect.y + c.rect.h;
        if (def->kind == ControlKind::StaticText || box) {
            label = before;
            break;
        }
        if (!Captionless(def->kind)) break;
        first = false;
    }
    if (label) Link(label, control);
}

// A control that found no label before it takes the static text created just
// after it, where the template lists the label second ("Volume Name:").
void LinkLabelsAfter(QWidget* window) {
    const std::vector<QWidget*> controls = ControlsInCreationOrder(window);
    for (std::size_t i = 0; i + 1 < controls.size(); ++i) {
        const ControlDef* def = ControlDefOf(controls[i]);
        const ControlDef* next = ControlDefOf(controls[i + 1]);
        if (!def || !next || !Captionless(def->kind) || LabelOf(controls[i])) continue;
        if (next->kind != ControlKind::StaticText || next->id == kNoId) continue;
        if (def->kind == ControlKind::UpDown) continue;
        Link(controls[i + 1], controls[i]);
    }
}

}  // namespace built

namespace {

QString TipText(int id) {
    if (id == kNoId) return {};
    bool ok = false;
    const QString tip = WithoutMnemonic(LoadString(id, &ok));
    return ok ? tip : QString();
}

}  // namespace

namespace built {

// An empty accessible name lets the widget's own caption speak, and follow it.
void UpdateAccessibleName(QWidget* control) {
    const ControlDef* def = ControlDefOf(control);
    if (!def || def->kind == ControlKind::Frame) return;
    const QString words = control->property(kDrawnWordsProperty).toString();
    if (!words.isEmpty()) {
        // A picture speaks the words it shows; its own caption and tip tell more.
        const QString name = WithoutMnemonic(words);
        const QString own = WithoutMnemonic(WindowText(control));
        // A picture's number is often the string of some other text ("Burn Speed:").
        const bool still = (def->kind == ControlKind::Picture || def->kind == ControlKind::Icon) &&
                           !(def->styles & style::Notify);
        const QString tip = still ? QString() : TipText(def->id);
        QStringList more;
        if (!own.isEmpty() && own != name) more << own;
        if (!tip.isEmpty()) more << tip;
        control->setAccessibleName(name);
        control->setAccessibleDescription(more.join(QLatin1Char(' ')));
        return;
    }
    QString name;
    if (NamedByOwnText(def->kind) && qobject_cast<QLabel*>(LabelOf(control))) {
        // A caption label is read on its own (and as the value's label where it
        // is its buddy): the value's name is its own text, or the caption is said twice.
        name = WindowText(control).simplified();
    } else if (NamedByOwnText(def->kind) && LabelOf(control)) {
        // A value in a frame speaks the frame's caption too: "Server \\SRV".
        name = WithoutMnemonic(WindowText(LabelOf(control))).simplified() + QLatin1Char(' ') +
               WindowText(control).simplified();
        name = name.trimmed();
    } else if (NamedByOwnText(def->kind)) {
        if (WindowText(control).isEmpty()) name = TipText(def->id);
    } else if (QWidget* label = LabelOf(control)) {
        name = WithoutMnemonic(WindowText(label)).simplified();
    }
    if (name.isEmpty() && !NamedByOwnText(def->kind)) name = TipText(def->id);
    if (control->accessibleName() != name) control->setAccessibleName(name);
    // An editable combo box's text field takes the keyboard: it speaks the same.
    if (auto* combo = dynamic_cast<QComboBox*>(control); combo && combo->lineEdit())
        combo->lineEdit()->setAccessibleName(name);
    if (!NamedByOwnText(def->kind) && def->kind != ControlKind::Picture &&
        def->kind != ControlKind::Icon) {
        const QString tip = TipText(def->id);
        if (tip != name) control->setAccessibleDescription(tip);
    }
}

// After a caption changes: the control itself and those its label names.
void UpdateAccessibleNames(QWidget* w) {
    UpdateAccessibleName(w);
    for (const QVariant& v : w->property(kLabelledProperty).toList()) {
        if (auto* control = qobject_cast<QWidget*>(v.value<QObject*>())) {
            UpdateAccessibleName(control);
        }
    }
}

}  // namespace built

void SetDrawnWords(QWidget* control, const QString& words) {
    if (!control) return;
    control->setProperty(kDrawnWordsProperty, words);
    if (auto* button = dynamic_cast<QAbstractButton*>(control))
        button->setShortcut(QKeySequence::mnemonic(words));
    UpdateAccessibleName(control);
}

QString DrawnWords(const QWidget* control) {
    return control ? WithoutMnemonic(control->property(kDrawnWordsProperty).toString()) : QString();
}

void NameByLabel(QWidget* label, QWidget* control) {
    if (!label || !control) return;
    control->setProperty(kLabelProperty, QVariant::fromValue<QObject*>(label));
    QVariantList named = label->property(kLabelledProperty).toList();
    named << QVariant::fromValue<QObject*>(control);
    label->setProperty(kLabelledProperty, named);
    UpdateAccessibleName(control);
}

}  // namespace varnix::res
