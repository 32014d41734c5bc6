#pragma once

#include <QRect>
#include <QSize>
#include <vector>

class QTreeView;
class QWidget;

namespace varnix::res {

// How a control follows its window's growth: the share (0..1) of the extra
// width each of its left and right edges moves by, and of the extra height
// each of its top and bottom edges. {0,0,1,1} grows with the window, {1,1,1,1}
// keeps to the bottom-right corner, {0.5,0.5,0.5,0.5} stays centred.
struct Anchor {
    int id;
    double left, top, right, bottom;
};

// Places each anchored control of `window` (by number) for a window grown by
// `growth` beyond its template size. A control's template geometry is taken
// the first time it is placed; controls without an anchor keep theirs.
void PlaceGrown(QWidget* window, QSize growth, const std::vector<Anchor>& anchors);
// The same for one widget (a page, or a control without a number).
void PlaceGrown(QWidget* control, QSize growth, const Anchor& anchor);

// Lets a window built from a template grow (maximized, or dragged larger),
// never below its template's size.
void LetGrow(QWidget* window);
// How much larger than its template the window is now.
QSize Growth(const QWidget* window);

// Sets where a control stands in the window at its template size (a label
// fitted to a new text), keeping the growth the window has now.
void SetBaseGeometry(QWidget* control, const QRect& base);

// Keeps a list's columns at their shares of its width as the list grows or
// shrinks, exact so that a drag's many steps lose nothing to rounding; a width
// the user set by hand counts anew.
class ColumnShares {
  public:
    // The list's width has gone from `before` to `after`.
    void Scale(QTreeView* list, int before, int after);

  private:
    std::vector<double> exact_;
};

}  // namespace varnix::res
