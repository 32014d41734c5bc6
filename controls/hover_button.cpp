#include "controls/hover_button.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "res/bitmaps.h"
#include "res/contrast.h"

namespace varnix {

CHoverButton::CHoverButton(QWidget* parent) : QPushButton(parent) {
    // Moves without a pressed button are what start the hover tracking.
    setMouseTracking(true);
}

CHoverButton::~CHoverButton() = default;

const QPixmap& CHoverButton::Picture::Get() const {
    if (!loaded) {
        pixmap = res::LoadBitmap(number);
        loaded = true;
    }
    return pixmap;
}

bool CHoverButton::SetBitmaps(int normal, int disabled, int hover) {
    normal_ = {normal, false, {}};
    disabled_ = {disabled, false, {}};
    hover_ = {hover, false, {}};
    hovering_ = false;
    tracking_ = false;
    const QSize size = res::BitmapSize(normal);
    width_ = size.isValid() ? size.width() : 0;
    height_ = size.isValid() ? size.height() : 0;
    updateGeometry();
    update();
    return true;
}

bool CHoverButton::SetPixmaps(const QPixmap& normal, const QPixmap& disabled,
                              const QPixmap& hover) {
    normal_ = {0, true, normal};
    disabled_ = {0, true, disabled};
    hover_ = {0, true, hover};
    hovering_ = false;
    tracking_ = false;
    width_ = normal.isNull() ? 0 : qRound(normal.deviceIndependentSize().width());
    height_ = normal.isNull() ? 0 : qRound(normal.deviceIndependentSize().height());
    updateGeometry();
    update();
    return true;
}

void CHoverButton::SetCompanionWindow(QWidget* companion) { companion_ = companion; }

const QPixmap& CHoverButton::CurrentPicture() const {
    if (!isEnabled()) return disabled_.Get();
    return hovering_ ? hover_.Get() : normal_.Get();
}

QSize CHoverButton::sizeHint() const {
    if (width_ > 0 && height_ > 0) return QSize(width_, height_);
    return QPushButton::sizeHint();
}

void CHoverButton::RequestTracking() {
    if (tracking_) return;
    // Qt reports entering and leaving for every widget, so the request always
    // succeeds, and the pointer counts as resting at once.
    tracking_ = true;
    OnMouseHover();
}

void CHoverButton::OnMouseHover() {
    hovering_ = true;
    update();
}

void CHoverButton::OnMouseLeave() {
    tracking_ = false;
    hovering_ = false;
    update();
}

bool CHoverButton::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::PaletteChange:
            adaptedFrom_ = 0;
            break;
        case QEvent::Enter:
            // A disabled window gets no pointer messages, so it never starts tracking.
            if (isEnabled()) RequestTracking();
            break;
        case QEvent::Leave:
            OnMouseLeave();
            break;
        default:
            break;
    }
    return QPushButton::event(e);
}

void CHoverButton::mouseMoveEvent(QMouseEvent* e) {
    RequestTracking();
    QPushButton::mouseMoveEvent(e);
}

void CHoverButton::paintEvent(QPaintEvent* e) {
    if (isEnabled() && companion_) companion_->setVisible(hovering_);
    const QPixmap* picture = &CurrentPicture();
    // Its ink turned light in a dark palette; kept while the palette stays.
    if (!picture->isNull() && res::IsDark(palette())) {
        if (adaptedFrom_ != picture->cacheKey()) {
            adapted_ = res::PictureFor(*picture, palette());
            adaptedFrom_ = picture->cacheKey();
        }
        picture = &adapted_;
    }

    if (picture->isNull()) {
        // The picture could not be loaded: a plain button with its text still
        // tells the user what it does.
        QPushButton::paintEvent(e);
        return;
    }
    // The normal picture gives the size; without one, each picture its own.
    const qreal ratio = picture->devicePixelRatio();
    const QSize size = width_ > 0 && height_ > 0 ? QSize(width_, height_)
                                                 : picture->deviceIndependentSize().toSize();
    QPainter painter(this);
    // The source is in the picture's own pixels, which a high-density picture has more of.
    painter.drawPixmap(QRectF(QPointF(0, 0), QSizeF(size)), *picture,
                       QRectF(QPointF(0, 0), QSizeF(size) * ratio));
    if (ShowsFocusFrame()) {
        // A dotted frame inside the edge, as a focused push button has: the
        // pictures alone never tell a keyboard user where Enter goes.
        QPen pen(palette().color(QPalette::WindowText), 1, Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QRect inside = QRect(QPoint(0, 0), size).intersected(rect());
        painter.drawRect(
            inside.adjusted(kFocusInset, kFocusInset, -kFocusInset - 1, -kFocusInset - 1));
    }
}

bool CHoverButton::ShowsFocusFrame() const { return hasFocus() && keyboardFocus_; }

// Whether focus that arrives or leaves for this reason says nothing about the
// keyboard: the window going and coming back, or a menu opening over it.
static bool WindowFocusChange(Qt::FocusReason reason) {
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

void CHoverButton::focusInEvent(QFocusEvent* e) {
    // Only a click hides the frame: focus the program places when a screen
    // appears is where a keyboard user's first key goes, and must be seen.
    if (!WindowFocusChange(e->reason())) keyboardFocus_ = e->reason() != Qt::MouseFocusReason;
    QPushButton::focusInEvent(e);
    update();
}

void CHoverButton::focusOutEvent(QFocusEvent* e) {
    if (!WindowFocusChange(e->reason())) keyboardFocus_ = false;
    QPushButton::focusOutEvent(e);
    update();
}

void CHoverButton::keyPressEvent(QKeyEvent* e) {
    if (!keyboardFocus_) {
        keyboardFocus_ = true;
        update();
    }
    QPushButton::keyPressEvent(e);
}

}  // namespace varnix
