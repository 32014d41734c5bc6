#include "controls/splash_wnd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include "res/bitmaps.h"

namespace varnix {

namespace {
bool splashAllowed = false;
CSplashWnd* splashShown = nullptr;
int durationOverrideMs = -1;
int insideOverride = -1;  // -1: as the window system allows

bool IsPress(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
            return true;
        default:
            return false;
    }
}
}  // namespace

bool SplashInsideOwner() {
    if (insideOverride >= 0) return insideOverride == 1;
    // Wayland has no "stay on top" and lets no program place its windows: a
    // splash of its own would go behind the wizard, or land anywhere.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void SetSplashInsideOwner(int inside) { insideOverride = inside; }

CSplashWnd::CSplashWnd(const QPixmap& picture, QWidget* owner)
    // Above the owner, which a window manager maps after the splash and would
    // otherwise stack over it; where nothing stays on top, drawn inside it.
    : QWidget(owner, owner && SplashInsideOwner()
                         ? Qt::Widget
                         : Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picture_(picture) {
    setAttribute(Qt::WA_DeleteOnClose);
    // The window paints the whole picture; nothing behind it needs erasing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The keyboard stays with the program's window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::ArrowCursor);
    setFixedSize(picture_.size() / picture_.devicePixelRatio());
    mainWindow_ = owner;
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &CSplashWnd::HideSplashWindow);
}

CSplashWnd::~CSplashWnd() {
    if (splashShown == this) splashShown = nullptr;
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

CSplashWnd* CSplashWnd::Shown() { return splashShown; }

void CSplashWnd::SetDurationOverride(int ms) { durationOverrideMs = ms; }

int CSplashWnd::DurationMs() const { return timer_.interval(); }

void CSplashWnd::HideSplashWindow() {
    // The window goes at once, so a new splash may follow; the object itself is
    // deleted later, because the event that ended it may still be on its way to it.
    if (splashShown == this) splashShown = nullptr;
    timer_.stop();
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    hide();
    deleteLater();
    if (mainWindow_ && mainWindow_->isVisible()) mainWindow_->repaint();
}

bool CSplashWnd::IsOnScreen() const {
    // Inside its owner the splash is seen exactly while the owner is.
    const QWindow* handle = window()->windowHandle();
    return isVisible() && handle && handle->isExposed();
}

void CSplashWnd::Centre() {
    const QSize size = this->size();
    QRect area;
    if (!isWindow()) {
        area = parentWidget()->rect();
    } else if (mainWindow_ && mainWindow_->isVisible()) {
        area = mainWindow_->frameGeometry();
    } else if (QScreen* screen =
                   mainWindow_ ? mainWindow_->screen() : QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    if (area.isValid()) {
        move(area.x() + (area.width() - size.width()) / 2,
             area.y() + (area.height() - size.height()) / 2);
    }
}

void CSplashWnd::PaintOnceExposed() {
    // A window is mapped by the window manager some time after it is shown;
    // painted before that, nothing reaches the screen, and the thread is busy
    // with the owner's start right after. Input waits meanwhile.
    QElapsedTimer waited;
    waited.start();
    // Inside an owner not shown yet, it is painted when the owner first is.
    const bool canShow = isWindow() || window()->isVisible();
    while (canShow && !IsOnScreen() && waited.elapsed() < kExposeWaitMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        if (!IsOnScreen()) QThread::msleep(2);
    }
    raise();
    repaint();
}

void CSplashWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
}

bool CSplashWnd::eventFilter(QObject* watched, QEvent* e) {
    // The owner shown after the splash must not cover it.
    if (watched == mainWindow_ && e->type() == QEvent::Show) {
        QTimer::singleShot(0, this, [this] {
            if (isVisible()) raise();
        });
    }
    // Inside the owner it stays centred when the owner grows.
    if (watched == mainWindow_ && e->type() == QEvent::Resize && !isWindow()) Centre();
    if (HideSplashOnInput(e)) return true;
    return QWidget::eventFilter(watched, e);
}

void EnableSplash(bool allowed) { splashAllowed = allowed; }

bool ShowSplash(int durationMs, int bitmapId, QWidget* owner) {
    if (!splashAllowed || splashShown) return false;
    return ShowSplashPicture(durationMs, res::LoadBitmap(bitmapId), owner);
}

bool ShowSplashPicture(int durationMs, const QPixmap& picture, QWidget* owner) {
    if (!splashAllowed || splashShown || picture.isNull()) return false;

    auto* splash = new CSplashWnd(picture, owner);
    splashShown = splash;

    // Centred on the owner when it is visible (or inside it), else on the
    // screen's work area.
    splash->Centre();
    splash->show();
    splash->raise();
    splash->PaintOnceExposed();

    splash->timer_.start(durationOverrideMs >= 0 ? durationOverrideMs : durationMs);
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(splash);
    return true;
}

bool HideSplashOnInput(QEvent* event) {
    if (!splashShown || !event) return false;
    if (event->type() == QEvent::ShortcutOverride && splashShown->IsOnScreen()) {
        // Claim the key for the focus widget, so no shortcut acts on it before
        // the press itself arrives here and is swallowed.
        event->accept();
        return true;
    }
    if (!IsPress(event->type())) return false;
    // A splash that is not on the screen closes, but the user aimed the press
    // at what was there to see.
    const bool seen = splashShown->IsOnScreen();
    splashShown->HideSplashWindow();
    return seen;
}

}  // namespace varnix
