#include "res/dialog_builder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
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
#include <cstdlib>
#include <mutex>

#include "res/basic_controls.h"
#include "res/bitmaps.h"
#include "res/contrast.h"
#include "res/grow_layout.h"
#include "res/placement.h"
#include "res/strings.h"

namespace varnix::res {

namespace {

constexpr char kIdProperty[] = "varnixControlId";
constexpr char kOrderProperty[] = "varnixCreationOrder";
constexpr char kDefProperty[] = "varnixControlDef";
constexpr char kTemplateProperty[] = "varnixTemplate";
constexpr char kNextOrderProperty[] = "varnixNextOrder";
constexpr char kUnitsXProperty[] = "varnixUnitsX";
constexpr char kUnitsYProperty[] = "varnixUnitsY";
constexpr char kLabelProperty[] = "varnixLabel";            // on a control: the label naming it
constexpr char kLabelledProperty[] = "varnixLabelled";      // on a label: the controls it names
constexpr char kPlacedProperty[] = "varnixPlacedRect";      // the rectangle the template gives
constexpr char kDrawnWordsProperty[] = "varnixDrawnWords";  // a picture button's words

constexpr char kDialogFace[] = "MS Sans Serif";

// Windows' MulDiv: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
    long long n = static_cast<long long>(a) * b;
    long long q = (n >= 0 ? n + c / 2 : n - c / 2) / c;
    return static_cast<int>(q);
}

bool LoadDialogFontOnce() {
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] {
        QStringList dirs;
        if (const char* dir = std::getenv("VARNIX_DIALOG_FONT_DIR"); dir && *dir) {
            dirs << QString::fromLocal8Bit(dir);
        }
        dirs << QStringLiteral("/usr/share/wine/fonts");
        for (const QString& dir : dirs) {
            const QString file = QDir(dir).filePath(QStringLiteral("ms_sans_serif.ttf"));
            if (!QFile::exists(file)) continue;
            const int handle = QFontDatabase::addApplicationFont(file);
            if (handle < 0) continue;
            if (QFontDatabase::applicationFontFamilies(handle).contains(
                    QLatin1String(kDialogFace))) {
                loaded = true;
                return;
            }
        }
    });
    return loaded;
}

int NextOrder(QWidget* window) {
    const int order = window->property(kNextOrderProperty).toInt();
    window->setProperty(kNextOrderProperty, order + 1);
    return order;
}

void Number(QWidget* window, QWidget* control, int id, const ControlDef* def) {
    control->setProperty(kIdProperty, id);
    control->setProperty(kOrderProperty, NextOrder(window));
    if (def)
        control->setProperty(kDefProperty, QVariant::fromValue(reinterpret_cast<quintptr>(def)));
    if (id != kNoId) control->setObjectName(QStringLiteral("ctl%1").arg(id));
}

bool Has(const ControlDef& c, Styles s) { return (c.styles & s) == s; }

void SetFocusPolicy(QWidget* w, const ControlDef& c) {
    w->setFocusPolicy(Has(c, style::TabStop) ? Qt::StrongFocus : Qt::ClickFocus);
}

QWidget* MakeStatic(const ControlDef& c, QWidget* parent) {
    auto* label = new StaticControl(parent);
    label->setTextFormat(Qt::PlainText);
    Qt::Alignment align = Qt::AlignTop | Qt::AlignLeft;
    if (Has(c, style::Center)) align = (align & ~Qt::AlignHorizontal_Mask) | Qt::AlignHCenter;
    if (Has(c, style::Right)) align = (align & ~Qt::AlignHorizontal_Mask) | Qt::AlignRight;
    if (Has(c, style::CenterVert)) align = (align & ~Qt::AlignVertical_Mask) | Qt::AlignVCenter;
    label->setAlignment(align);
    // Windows statics wrap at word boundaries unless centred vertically (one line).
    label->setWordWrap(!Has(c, style::CenterVert));
    if (Has(c, style::Border)) label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->SetNotify(Has(c, style::Notify));
    return label;
}

QWidget* MakeDefault(const ControlDef& c, QWidget* parent, DialogUnits units) {
    switch (c.kind) {
        case ControlKind::StaticText:
            return MakeStatic(c, parent);
        case ControlKind::Picture:
        case ControlKind::Icon: {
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
                edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                edit->setReadOnly(Has(c, style::ReadOnly));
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

QString TipText(int id) {
    if (id == kNoId) return {};
    bool ok = false;
    const QString tip = WithoutMnemonic(LoadString(id, &ok));
    return ok ? tip : QString();
}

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
        const QVariant v = other->property(kPlacedProperty);
        const QRect r = v.isValid() ? v.toRect() : other->geometry();
        const ControlDef* def = ControlDefOf(other);
        const bool box =
            def && (def->kind == ControlKind::GroupBox || def->kind == ControlKind::Frame);
        if (box) {
            if (r.contains(placed)) limit = std::min(limit, r.right() - 2);
            continue;
        }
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
    if (!label || !def || def->kind != ControlKind::StaticText || !v.isValid()) return;
    if (!label->pixmap().isNull()) return;
    const QRect placed = v.toRect();
    QRect rect = placed;
    if (!label->text().isEmpty()) {
        const int extraW = w->width() - w->contentsRect().width();
        const int extraH = w->height() - w->contentsRect().height();
        const QSize natural = TextSize(label, 100000);
        const int room = RightLimit(w, placed) - placed.left() + 1;
        const QSize inside(placed.width() - extraW, placed.height() - extraH);
        auto fits = [&](int width) {
            const QSize need = TextSize(label, width);
            return need.width() <= width && need.height() <= inside.height();
        };
        if (!fits(inside.width())) {
            const int wanted = std::max(placed.width(), natural.width() + extraW);
            const int width = std::min(wanted, std::max(room, placed.width()));
            const Qt::Alignment h = label->alignment() & Qt::AlignHorizontal_Mask;
            if (h & Qt::AlignRight) {
                rect.setLeft(placed.right() - width + 1);
            } else if (h & Qt::AlignHCenter) {
                rect.setLeft(placed.left() - (width - placed.width()) / 2);
            }
            rect.setWidth(width);
            const int height = TextSize(label, width - extraW).height() + extraH;
            // A longer text than the room holds stays cut (its window may show it whole).
            const int room = BottomLimit(w, placed) - placed.top() + 1;
            if (label->wordWrap() && height > rect.height())
                rect.setHeight(std::min(height, std::max(room, placed.height())));
        }
    }
    // A label that follows its window's growth keeps it.
    SetBaseGeometry(w, rect);
}

}  // namespace

namespace {

// The template's font as Windows would draw it at 96 dots per inch.
QFont TemplateFont(const char* face, int pointSize) {
    const QString family = QString::fromUtf8(face ? face : kDialogFace);
    QFont font;
    if (family == QLatin1String(kDialogFace) && LoadDialogFontOnce()) {
        font = QFont(family);
    } else {
        font = QFont(family);
        font.setFamilies({family, QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"),
                          QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
        font.setStyleHint(QFont::SansSerif);
    }
    // Windows sizes a dialog font for 96 dots per inch: 8 points are 11 pixels.
    font.setPixelSize(std::max(1, MulDiv(pointSize, 96, 72)));
    font.setWeight(QFont::Normal);
    return font;
}

bool IsSmoothlyScalable(const QFont& font) {
    const QFontInfo info(font);
    return QFontDatabase::isSmoothlyScalable(info.family(), info.styleName());
}

// A sans font whose glyphs scale, at the largest size that keeps within the
// dialog units of `units`, so every control keeps its place and its text fits.
QFont ScalableFontFor(DialogUnits units) {
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("FreeSans"),
                      QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif, QFont::PreferOutline);
    font.setWeight(QFont::Normal);
    int best = 1;
    for (int pixels = 1; pixels <= 4 * units.baseY; ++pixels) {
        font.setPixelSize(pixels);
        const DialogUnits got = UnitsForFont(font);
        if (got.baseY > units.baseY) break;
        if (got.baseX <= units.baseX) best = pixels;
    }
    font.setPixelSize(best);
    return font;
}

bool HighDensityScreen() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
           qApp->devicePixelRatio() > 1.0;
}

}  // namespace

QFont DialogFont(const char* face, int pointSize) {
    QFont font = TemplateFont(face, pointSize);
    // A bitmap font's glyphs keep their pixel size on a high-density screen
    // while their places scale, which tears every word apart.
    if (HighDensityScreen() &&
        (QFontInfo(font).family() == QLatin1String(kDialogFace) || !IsSmoothlyScalable(font))) {
        font = ScalableFontFor(UnitsForFont(font));
    }
    return font;
}

DialogUnits DialogUnitsFor(const char* face, int pointSize) {
    return UnitsForFont(TemplateFont(face, pointSize));
}

QFont DialogFont(const DialogTemplate& dialog) {
    return DialogFont(dialog.fontFace, dialog.fontPointSize);
}

bool HaveDialogFont() { return LoadDialogFontOnce(); }

DialogUnits UnitsForFont(const QFont& font) {
    QFontMetrics fm(font);
    const int cx = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogUnits units;
    units.baseX = std::max(1, (cx / 26 + 1) / 2);
    units.baseY = std::max(1, fm.height());
    return units;
}

int DialogXToPixels(int x, DialogUnits units) { return MulDiv(x, units.baseX, 4); }
int DialogYToPixels(int y, DialogUnits units) { return MulDiv(y, units.baseY, 8); }

QRect DialogRectToPixels(const DialogRect& r, DialogUnits units) {
    const int left = DialogXToPixels(r.x, units);
    const int top = DialogYToPixels(r.y, units);
    const int right = DialogXToPixels(r.x + r.w, units);
    const int bottom = DialogYToPixels(r.y + r.h, units);
    return QRect(left, top, right - left, bottom - top);
}

QSize DialogSizeToPixels(int width, int height, DialogUnits units) {
    return QSize(DialogXToPixels(width, units), DialogYToPixels(height, units));
}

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
        flags |= Qt::CustomizeWindowHint;
        if (ds & dialog_style::Caption) flags |= Qt::WindowTitleHint;
        if (ds & dialog_style::SysMenu)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (ds & dialog_style::MinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
        window->setWindowFlags(flags);
        window->setWindowTitle(QString::fromUtf8(dialog.caption));
        // The desktop's palette, each text readable on its background.
        FollowReadablePalette(window);
        KeepOnScreen(window);
    }
    window->setFixedSize(DialogSizeToPixels(dialog.width, dialog.height, units));

    // A page's title: its caption when the template has one, else its host's.
    if (!window->isWindow() && dialog.caption && *dialog.caption) {
        window->setAccessibleName(QString::fromUtf8(dialog.caption));
    }

    std::vector<QWidget*> below;  // frames and group boxes, kept under the other controls
    QWidget* previous = nullptr;
    for (const ControlDef& c : dialog.controls) {
        QWidget* w = factory ? factory(c, window) : nullptr;
        if (w) {
            if (w->parentWidget() != window) w->setParent(window);
        } else {
            w = MakeDefault(c, window, units);
        }
        w->setFont(font);
        Number(window, w, c.id, &c);
        LinkLabel(window, w, c);
        if (c.text && *c.text) SetWindowText(w, QString::fromUtf8(c.text));
        UpdateAccessibleName(w);

        QRect rect = DialogRectToPixels(c.rect, units);
        if (c.kind == ControlKind::Picture || c.kind == ControlKind::Icon) {
            // Picture statics take the size of their picture.
            if (auto* label = dynamic_cast<QLabel*>(w)) {
                const QPixmap pixmap = label->pixmap();
                if (!pixmap.isNull()) rect.setSize(pixmap.deviceIndependentSize().toSize());
            }
        } else if (c.kind == ControlKind::ComboBox) {
            if (auto* combo = dynamic_cast<QComboBox*>(w)) {
                rect.setHeight(std::min(rect.height(), combo->sizeHint().height()));
            }
        }
        w->setGeometry(rect);
        w->setProperty(kPlacedProperty, rect);

        if (c.kind == ControlKind::UpDown && (c.styles & style::AutoBuddy)) {
            auto* spin = dynamic_cast<UpDownControl*>(w);
            auto* buddy = dynamic_cast<QLineEdit*>(previous);
            if (spin && buddy) spin->SetBuddy(buddy, (c.styles & style::AlignRight) != 0);
        }
        if (LetsMouseThrough(c, w)) w->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (c.kind == ControlKind::GroupBox || c.kind == ControlKind::Frame) below.push_back(w);
        if (c.styles & style::Disabled) w->setEnabled(false);
        w->setVisible(!(c.styles & style::Hidden));
        previous = w;
    }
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
    std::stable_sort(controls.begin(), controls.end(), [](QWidget* a, QWidget* b) {
        return a->property(kOrderProperty).toInt() < b->property(kOrderProperty).toInt();
    });
    return controls;
}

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
            combo->setCurrentIndex(combo->findText(text));
        }
    } else if (!w->isWindow() && w->metaObject()->indexOfProperty("text") >= 0) {
        w->setProperty("text", text);
    } else {
        w->setWindowTitle(text);
        // A page inside another window has no title bar: its title is spoken.
        if (!w->isWindow() && TemplateOf(w)) w->setAccessibleName(text);
    }
    FitLabel(w);
    UpdateAccessibleNames(w);
}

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

namespace {

QRect PlaceOf(const QWidget* w) {
    const QVariant v = w->property(kPlacedProperty);
    return v.isValid() ? v.toRect() : w->geometry();
}

}  // namespace

std::vector<QWidget*> VisualOrder(std::vector<QWidget*> widgets) {
    std::stable_sort(widgets.begin(), widgets.end(), [](QWidget* a, QWidget* b) {
        const QRect ra = PlaceOf(a), rb = PlaceOf(b);
        return ra.top() != rb.top() ? ra.top() < rb.top() : ra.left() < rb.left();
    });
    // Rows: a control whose middle lies within the height of the row's first
    // belongs to that row; each row is read from left to right.
    std::vector<QWidget*> ordered;
    for (std::size_t first = 0; first < widgets.size();) {
        const QRect head = PlaceOf(widgets[first]);
        std::size_t end = first + 1;
        while (end < widgets.size() && PlaceOf(widgets[end]).center().y() <= head.bottom()) ++end;
        std::stable_sort(
            widgets.begin() + first, widgets.begin() + end,
            [](QWidget* a, QWidget* b) { return PlaceOf(a).left() < PlaceOf(b).left(); });
        ordered.insert(ordered.end(), widgets.begin() + first, widgets.begin() + end);
        first = end;
    }
    return ordered;
}

namespace {

// The window's tab stops in visual order. A page inside it (a window built
// from a template of its own) is read through as one block, before the first
// control below it; it joins no row, as it stands over the controls it hides.
void CollectTabStops(QWidget* window, std::vector<QWidget*>& stops) {
    std::vector<QWidget*> items;
    std::vector<QWidget*> pages;
    for (QObject* child : window->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow()) continue;
        if (TemplateOf(w)) {
            pages.push_back(w);
        } else if ((w->focusPolicy() & Qt::TabFocus) && w->property(kOrderProperty).isValid()) {
            items.push_back(w);
        }
    }
    const std::vector<QWidget*> ordered = VisualOrder(items);
    auto page = pages.begin();
    for (QWidget* w : ordered) {
        for (; page != pages.end() && PlaceOf(w).top() >= PlaceOf(*page).bottom(); ++page)
            CollectTabStops(*page, stops);
        stops.push_back(w);
    }
    for (; page != pages.end(); ++page) CollectTabStops(*page, stops);
}

}  // namespace

std::vector<QWidget*> TabStopsByPlace(QWidget* window) {
    std::vector<QWidget*> stops;
    if (window) CollectTabStops(window, stops);
    return stops;
}

void OrderTabsByPlace(QWidget* window) {
    const std::vector<QWidget*> stops = TabStopsByPlace(window);
    for (std::size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
}

void NameByLabel(QWidget* label, QWidget* control) {
    if (!label || !control) return;
    control->setProperty(kLabelProperty, QVariant::fromValue<QObject*>(label));
    QVariantList named = label->property(kLabelledProperty).toList();
    named << QVariant::fromValue<QObject*>(control);
    label->setProperty(kLabelledProperty, named);
    UpdateAccessibleName(control);
}

void MakeFocusableField(QWidget* control) {
    auto* label = qobject_cast<QLabel*>(control);
    if (!label) return;
    // After the flags: QLabel turns selectable text into click focus only.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setFocusPolicy(Qt::StrongFocus);
}

bool FocusFirstControl(QWidget* window) {
    for (QWidget* w : TabStopsByPlace(window)) {
        if (w->isVisibleTo(w->window()) && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

}  // namespace varnix::res
