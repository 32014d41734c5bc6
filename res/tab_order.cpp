#include <QLabel>
#include <QWidget>
#include <algorithm>

#include "res/dialog_builder.h"
#include "res/dialog_built.h"

namespace varnix::res {

using namespace built;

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
