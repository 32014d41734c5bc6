/*
 * Answers tooltip requests for windows that opted in, through one event filter on the application.
 * The filter climbs from the widget that got the request to the nearest window in its hash, then
 * tries three sources in order: the control's full-text property, a cut cell of an item view, and
 * the window's lookup by control number. ToolTipTextAt takes the same path without showing
 * anything, so a change to the order belongs in both places. The full text lives on the control
 * itself, while the lookups live in the filter until their window is disabled or destroyed.
 */
#include "res/tooltips.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHash>
#include <QHelpEvent>
#include <QPointer>
#include <QStyle>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

#include "res/dialog_builder.h"
#include "res/strings.h"

namespace varnix::res {

namespace {

// A dynamic property, so the text goes away with its control and needs no table here.
constexpr const char* kFullTextProperty = "varnixFullText";

// The control at pos whose text is cut, with its whole text.
QWidget* FullTextHit(const QWidget* window, QPoint pos) {
    // Unlike ToolHitTest, this accepts controls without a number. geometry() is in the parent's
    // coordinates, so it matches pos for direct children of the window.
    for (QWidget* w : ControlsInCreationOrder(window)) {
        if (!w->isVisibleTo(window) || !w->geometry().contains(pos)) continue;
        if (!FullTextTip(w).isEmpty()) return w;
    }
    return nullptr;
}

// The text of the item view's cell under the pointer when the cell shows it
// cut, as a list view's label tip does.
std::optional<QString> CutCellText(const QWidget* hit, QPoint globalPos) {
    const auto* view = qobject_cast<const QAbstractItemView*>(hit);
    if (!view) return std::nullopt;
    // indexAt and visualRect work in viewport coordinates, which leave out the view's frame and
    // headers.
    const QPoint at = view->viewport()->mapFromGlobal(globalPos);
    if (!view->viewport()->rect().contains(at)) return std::nullopt;
    // Over empty space the index is invalid, its data is empty, and the check below ends the
    // search.
    const QModelIndex index = view->indexAt(at);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return std::nullopt;
    // Estimates the width the cell needs, with a margin on both sides of the text and of the icon.
    // With a margin of 3, a text of 100 and an icon of 16 need 106 + 22 = 128, so a cell 120 wide
    // counts as cut and one 128 wide does not.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    int needed = view->fontMetrics().horizontalAdvance(text) + 2 * margin;
    if (!index.data(Qt::DecorationRole).isNull()) needed += view->iconSize().width() + 2 * margin;
    if (needed <= view->visualRect(index).width()) return std::nullopt;
    return text;
}

// One filter on the application sees every tip request before the widget under
// the pointer does, so no control's own tooltip handling gets in the way.
class ToolTipFilter : public QObject {
  public:
    static ToolTipFilter& Instance() {
        // Created and installed at the first call and kept from then on, so the QApplication must
        // exist by then.
        static ToolTipFilter* filter = [] {
            auto* f = new ToolTipFilter;
            qApp->installEventFilter(f);
            return f;
        }();
        return *filter;
    }

    void Enable(QWidget* window, ToolTipLookup lookup) {
        // The hash is keyed by bare pointers: the entry must go when the window is destroyed, or a
        // later widget at the same address would inherit it. Enabling a window that is already on
        // just replaces its lookup.
        if (!windows_.contains(window)) {
            connect(window, &QObject::destroyed, this, [this, window] { windows_.remove(window); });
        }
        // An empty lookup is replaced here, which lets eventFilter call the stored one without
        // testing it.
        windows_.insert(window, lookup ? std::move(lookup) : ToolTipLookup(StringTableTip));
    }
    void Disable(QWidget* window) { windows_.remove(window); }
    bool Enabled(const QWidget* window) const { return windows_.contains(window); }
    // The pointer leads into the hash, so use it before the next Enable or Disable.
    const ToolTipLookup* Lookup(const QWidget* window) const {
        auto it = windows_.constFind(window);
        return it == windows_.constEnd() ? nullptr : &it.value();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || windows_.isEmpty() || !watched->isWidgetType()) {
            return false;
        }
        // The nearest window with tooltips on, within the receiver's own top-level window.
        QWidget* owner = nullptr;
        // The hash is tested before isWindow() so that a top-level window can be the owner itself.
        // Stopping there keeps a dialog from taking the tips of its parent window.
        for (QWidget* w = static_cast<QWidget*>(watched); w; w = w->parentWidget()) {
            if (windows_.contains(w)) {
                owner = w;
                break;
            }
            if (w->isWindow()) break;
        }
        if (!owner) return false;
        auto* help = static_cast<QHelpEvent*>(event);
        // The event's own position is relative to its receiver, which may be a nested child, so
        // the global one is mapped instead.
        const QPoint pos = owner->mapFromGlobal(help->globalPos());
        QWidget* hit = FullTextHit(owner, pos);
        std::optional<QString> text;
        if (hit) {
            text = FullTextTip(hit);
        } else {
            hit = ToolHitTest(owner, pos);
            if (hit) text = CutCellText(hit, help->globalPos());
            if (hit && !text) text = windows_.value(owner)(ControlId(hit));
        }
        if (text && !text->isEmpty()) {
            QString shown = *text;
            // QToolTip would render such text as HTML. Escaped inside a paragraph, a text like
            // <b>x</b> appears literally, and pre-wrap keeps its spaces and line breaks.
            if (Qt::mightBeRichText(shown)) {
                shown = QStringLiteral("<p style='white-space:pre-wrap'>") + shown.toHtmlEscaped() +
                        QStringLiteral("</p>");
            }
            // The rectangle makes Qt hide the tip once the pointer leaves the control.
            QToolTip::showText(help->globalPos(), shown, hit, hit->rect());
        } else {
            QToolTip::hideText();
        }
        // Handled even when there was no text, so the request goes no further and the widget's own
        // tooltip stays away.
        return true;
    }

  private:
    QHash<const QWidget*, ToolTipLookup> windows_;
};

}  // namespace

void EnableToolTips(QWidget* window, ToolTipLookup lookup) {
    if (!window) return;
    ToolTipFilter::Instance().Enable(window, std::move(lookup));
}

void DisableToolTips(QWidget* window) {
    if (!window) return;
    ToolTipFilter::Instance().Disable(window);
}

bool ToolTipsEnabled(const QWidget* window) {
    return window && ToolTipFilter::Instance().Enabled(window);
}

QWidget* ToolHitTest(const QWidget* window, QPoint pos) {
    for (QWidget* w : ControlsInCreationOrder(window)) {
        if (ControlId(w) == kNoId || !w->isVisibleTo(window)) continue;
        if (w->geometry().contains(pos)) return w;
    }
    return nullptr;
}

void SetFullTextTip(QWidget* control, const QString& text) {
    if (control) control->setProperty(kFullTextProperty, text);
}

QString FullTextTip(const QWidget* control) {
    return control ? control->property(kFullTextProperty).toString() : QString();
}

std::optional<QString> ToolTipTextAt(const QWidget* window, QPoint pos) {
    if (QWidget* cut = FullTextHit(window, pos)) return FullTextTip(cut);
    QWidget* hit = ToolHitTest(window, pos);
    if (!hit) return std::nullopt;
    if (auto cut = CutCellText(hit, window->mapToGlobal(pos))) return cut;
    // A window without tooltips on still gets an answer here, from the string table.
    const ToolTipLookup* lookup = window ? ToolTipFilter::Instance().Lookup(window) : nullptr;
    std::optional<QString> text =
        lookup ? (*lookup)(ControlId(hit)) : StringTableTip(ControlId(hit));
    if (text && text->isEmpty()) return std::nullopt;
    return text;
}

std::optional<QString> StringTableTip(int id) {
    bool ok = false;
    QString text = WithoutMnemonic(LoadString(id, &ok));
    if (!ok || text.isEmpty()) return std::nullopt;
    return text;
}

}  // namespace varnix::res
