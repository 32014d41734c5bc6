#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

class QWidget;

namespace varnix::res {

// Where a window whose inside would stand at `inside` goes so that its frame
// (`frame` around the inside) lies within `available`: moved the least, and
// when it is too tall, its title bar kept on the screen rather than its bottom.
QPoint PlaceInside(const QRect& inside, const QMargins& frame, const QRect& available);

// Keeps `window` within its screen's available area each time it is shown.
// Qt places a dialog by its frame before the window manager has told it how
// big the frame is; X window managers then put the inside where the frame was
// meant to go, so a tall window lost its title bar above the screen.
void KeepOnScreen(QWidget* window);

}  // namespace varnix::res
