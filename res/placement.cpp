#include "res/placement.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace varnix::res {

namespace {

QMargins FrameOf(const QWidget* window) {
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

// The window's own frame once the window manager has told it, else one as big
// as the frames of the windows already shown, else one with a usual title bar.
QMargins FrameGuess(const QWidget* window) {
    if (const QMargins own = FrameOf(window); own.top() > 0) return own;
    for (const QWidget* shown : QApplication::topLevelWidgets()) {
        if (shown == window || !shown->isVisible()) continue;
        if (const QMargins frame = FrameOf(shown); frame.top() > 0) return frame;
    }
    return QMargins(4, 32, 4, 4);
}

class Keeper : public QObject {
  public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Sent before the window is mapped, and before QDialog would place it:
        // placed here, it is centred as QDialog would, then kept on the screen.
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() != QEvent::Show || event->spontaneous() || !window->isWindow() ||
            !window->screen()) {
            return false;
        }
        const QRect available = window->screen()->availableGeometry();
        QRect inside = window->geometry();
        if (!window->testAttribute(Qt::WA_Moved)) {
            const QWidget* parent = window->parentWidget();
            inside.moveCenter(parent ? parent->window()->geometry().center() : available.center());
        }
        const QPoint place = PlaceInside(inside, FrameGuess(window), available);
        // move() places the frame where Qt knows it, else the inside.
        const QMargins known = FrameOf(window);
        if (place != window->geometry().topLeft())
            window->move(place - QPoint(known.left(), known.top()));
        return false;
    }
};

}  // namespace

QPoint PlaceInside(const QRect& inside, const QMargins& frame, const QRect& available) {
    const QRect outer = inside.marginsAdded(frame);
    QPoint shift(0, 0);
    // Right and bottom first, so that what does not fit gives way at the right
    // and bottom edges, never at the title bar.
    shift.rx() += std::min(0, available.right() - outer.right());
    shift.ry() += std::min(0, available.bottom() - outer.bottom());
    shift.rx() += std::max(0, available.left() - (outer.left() + shift.x()));
    shift.ry() += std::max(0, available.top() - (outer.top() + shift.y()));
    return inside.topLeft() + shift;
}

void KeepOnScreen(QWidget* window) { window->installEventFilter(new Keeper(window)); }

}  // namespace varnix::res
