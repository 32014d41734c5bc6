/*
 * Lays out controls by moving each edge of a remembered base rectangle by a share of the window's
 * growth. The base is a dynamic property on the control itself, so a placement starts from it and
 * not from the last position, and repeated resizes pile up no rounding. Growth measures the window
 * against its template, PlaceGrown applies that size to the controls, and SetBaseGeometry moves
 * the base beneath it. ColumnShares works from step to step instead, so it has to remember
 * unrounded widths.
 */
#include "res/grow_layout.h"

#include <QHeaderView>
#include <QTreeView>
#include <QVariant>
#include <QWidget>
#include <cmath>

#include "res/dialog_builder.h"

namespace varnix::res {

namespace {
constexpr const char* kBaseGeometry = "varnixBaseGeometry";

int Share(double share, int growth) { return static_cast<int>(std::lround(share * growth)); }
}  // namespace

void PlaceGrown(QWidget* control, QSize growth, const Anchor& anchor) {
    if (!control) return;
    QVariant stored = control->property(kBaseGeometry);
    // The geometry of the moment becomes the base, so the first placement must come before
    // anything else has moved the control.
    if (!stored.isValid()) {
        stored = control->geometry();
        control->setProperty(kBaseGeometry, stored);
    }
    const QRect base = stored.toRect();
    const int left = base.left() + Share(anchor.left, growth.width());
    const int top = base.top() + Share(anchor.top, growth.height());
    // QRect::right() is left + width - 1, hence the + 1. With left 10, width 100, shares 0 and 1
    // and growth 51, the edges become 10 and 161, so the width is 151.
    const int right = base.right() + 1 + Share(anchor.right, growth.width());
    const int bottom = base.bottom() + 1 + Share(anchor.bottom, growth.height());
    const QSize size(right - left, bottom - top);
    // Template controls are built at a fixed size; a growing one must leave it.
    if (size != base.size()) {
        control->setMinimumSize(0, 0);
        control->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    control->setGeometry(left, top, size.width(), size.height());
}

void LetGrow(QWidget* window) {
    window->setMinimumSize(window->size());
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Changing a window flag hides a window already shown, so call this before show().
    window->setWindowFlag(Qt::WindowMaximizeButtonHint, true);
}

QSize Growth(const QWidget* window) {
    const DialogTemplate* t = TemplateOf(window);
    if (!t) return QSize(0, 0);
    const QSize base = DialogSizeToPixels(t->width, t->height, UnitsOf(window));
    return (window->size() - base).expandedTo(QSize(0, 0));
}

void SetBaseGeometry(QWidget* control, const QRect& base) {
    const QVariant stored = control->property(kBaseGeometry);
    QRect now = base;
    if (stored.isValid()) {
        const QRect old = stored.toRect();
        control->setProperty(kBaseGeometry, base);
        // An old base at x 10, now placed at 40, and a new base at 12 give 42: the 30 pixels of
        // growth stay.
        now = QRect(base.topLeft() + (control->pos() - old.topLeft()),
                    base.size() + (control->size() - old.size()));
    }
    if (control->geometry() != now) control->setGeometry(now);
}

void PlaceGrown(QWidget* window, QSize growth, const std::vector<Anchor>& anchors) {
    for (const Anchor& anchor : anchors) PlaceGrown(Control(window, anchor.id), growth, anchor);
}

void ColumnShares::Scale(QTreeView* list, int before, int after) {
    if (!list || before <= 0 || after == before) return;
    const double scale = double(after) / before;
    const int columns = list->header()->count();
    exact_.resize(static_cast<std::size_t>(columns));
    for (int column = 0; column < columns; ++column) {
        double& exact = exact_[static_cast<std::size_t>(column)];
        // A remembered 100.4 matches a column 100 wide and is kept; any other width, or a new
        // column's 0, gives way to the actual one.
        if (std::lround(exact) != list->columnWidth(column)) exact = list->columnWidth(column);
        exact *= scale;
        list->setColumnWidth(column, static_cast<int>(std::lround(exact)));
    }
}

}  // namespace varnix::res
