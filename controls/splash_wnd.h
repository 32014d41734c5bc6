#pragma once

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QEvent;

namespace varnix {

// The start picture: a borderless window kept above its owner (drawn inside
// the owner where the window system keeps nothing on top: Wayland), that closes
// when its time is up or at the first key or mouse-button press anywhere in the
// program, which it swallows while it is on the screen. At most one exists at
// a time.
class CSplashWnd : public QWidget {
    Q_OBJECT
  public:
    ~CSplashWnd() override;

    // The one splash on the screen now, or null.
    static CSplashWnd* Shown();

    // Tests shorten every splash to this many milliseconds; a negative value
    // restores the durations the callers ask for.
    static void SetDurationOverride(int ms);

    const QPixmap& Picture() const { return picture_; }
    int DurationMs() const;

    // Closes the window now and repaints the program's main window.
    void HideSplashWindow();

    // Shown and mapped by the window system (exposed), so the user sees it.
    bool IsOnScreen() const;
    // The longest wait for the window system to map a new splash.
    static constexpr int kExposeWaitMs = 1000;

  protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    friend bool ShowSplashPicture(int durationMs, const QPixmap& picture, QWidget* owner);
    CSplashWnd(const QPixmap& picture, QWidget* owner);
    // Waits (boundedly, handling no input) until the window is on the screen,
    // then paints it.
    void PaintOnceExposed();
    void Centre();

    QPixmap picture_;
    QTimer timer_;
    QPointer<QWidget> mainWindow_;
};

// True when a splash with an owner is drawn inside it: on Wayland, or as a
// test set it (1 inside, 0 a window of its own, -1 as the window system allows).
bool SplashInsideOwner();
void SetSplashInsideOwner(int inside);

// Allows or forbids the splash; forbidden until called.
void EnableSplash(bool allowed);

// Shows bitmap bitmapId for durationMs over owner (may be null). True when a
// splash is on the screen; false when it is forbidden, one is shown already or
// the picture cannot be loaded.
bool ShowSplash(int durationMs, int bitmapId, QWidget* owner);
// The same with the picture loaded already; a null picture shows nothing.
bool ShowSplashPicture(int durationMs, const QPixmap& picture, QWidget* owner);

// Offered every event of the user-interface thread (the splash installs itself
// as the application's event filter while it is shown, so nobody has to call
// this by hand). True when the event was a key or mouse-button press that
// closed a splash that was on the screen: the press must then go no further.
bool HideSplashOnInput(QEvent* event);

}  // namespace varnix
