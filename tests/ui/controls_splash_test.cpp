// The splash window: when it may show, and the application-wide filter that
// swallows exactly the first key or mouse-button press.

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "controls/splash_wnd.h"
#include "res/bitmaps.h"

using namespace varnix;

namespace {

// Passed to both ShowSplash and res::LoadBitmap; showsTheStartPicture ties this id to a picture of
// 466 by 245 pixels and skips itself when it cannot be loaded.
constexpr int kSplashBitmap = 219;
constexpr int kLong = 600000;  // never runs out during a test

// One flat colour, so a single pixel read back from a grab tells the splash from whatever lies
// under it. The tests repeat the size 120 x 80 and the colour as literals, so these must change
// together.
QPixmap Picture() {
    QPixmap picture(120, 80);
    picture.fill(QColor(10, 120, 200));
    return picture;
}

// The program's window under the splash: a button, an edit and a shortcut.
struct MainWindow {
    // Declared first because members are initialised in this order and the shortcut takes the
    // address of the window as its parent. The button and the edit have no parent until the layout
    // adds them; from then on the window deletes them.
    QWidget window;
    QPushButton* button = new QPushButton(QStringLiteral("Data"));
    QLineEdit* edit = new QLineEdit;
    QAction* shortcut = new QAction(&window);
    MainWindow() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(button);
        layout->addWidget(edit);
        shortcut->setShortcut(QKeySequence(Qt::Key_F5));
        // With this context the shortcut works from any active window of the application, so a
        // splash that takes the activation does not by itself keep F5 from triggering it.
        shortcut->setShortcutContext(Qt::ApplicationShortcut);
        window.addAction(shortcut);
        window.show();
        window.activateWindow();
    }
};

}  // namespace

// At most one splash exists in the whole process, and the switches around it are global too. The
// tests therefore depend on init() and cleanup() to start each one from the same state.
class SplashTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void forbiddenShowsNothing();
    void showsTheStartPicture();
    void showsOneAtATime();
    void centresOnTheVisibleOwnerElseTheScreen();
    void missingPictureShowsNothingAndSwallowsNothing();
    void firstClickOnlyClosesTheSplash();
    void firstKeyOnlyClosesTheSplash();
    void shortcutKeyIsSwallowedToo();
    void otherEventsPassThrough();
    void timerClosesItAndInputFlowsAgain();
    void keptAboveItsOwnerAndOnTheScreen();
    void pressWhileNotOnTheScreenClosesItAndActs();
    void drawnInsideItsOwnerWhereNothingStaysOnTop();
};

void SplashTest::init() {
    EnableSplash(true);
    // With -1 the duration given to the show call counts: showsOneAtATime reads back kLong.
    // timerClosesItAndInputFlowsAgain sets 10 instead, and this line takes that back for the next
    // test.
    CSplashWnd::SetDurationOverride(-1);
}

// Runs after a failed test as well, where a QVERIFY has returned early and may have left a splash
// open or its placement forced.
void SplashTest::cleanup() {
    SetSplashInsideOwner(-1);
    if (CSplashWnd* splash = CSplashWnd::Shown()) splash->HideSplashWindow();
    // Posted deletions normally wait for the event loop. Delivering them here destroys a closed
    // splash that is waiting for its deletion now, and not in the middle of the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EnableSplash(false);
}

void SplashTest::forbiddenShowsNothing() {
    EnableSplash(false);
    QVERIFY(!ShowSplash(kLong, kSplashBitmap, nullptr));
    // This picture certainly exists, so only the switch can be the reason for the refusal.
    QVERIFY(!ShowSplashPicture(kLong, Picture(), nullptr));
    QVERIFY(!CSplashWnd::Shown());
}

void SplashTest::showsTheStartPicture() {
    if (res::LoadBitmap(kSplashBitmap).isNull()) QSKIP("the start picture is not available");
    QVERIFY(ShowSplash(kLong, kSplashBitmap, nullptr));
    QVERIFY(CSplashWnd::Shown());
    QCOMPARE(CSplashWnd::Shown()->size(), QSize(466, 245));
    // QImage takes the pixel format into account when comparing, so the loaded picture is first
    // converted to the format of the grab; equal colours in another format would not be enough.
    QCOMPARE(CSplashWnd::Shown()->grab().toImage(),
             res::LoadBitmap(kSplashBitmap)
                 .toImage()
                 .convertToFormat(CSplashWnd::Shown()->grab().toImage().format()));
}

void SplashTest::showsOneAtATime() {
    MainWindow main;
    QVERIFY(ShowSplashPicture(kLong, Picture(), &main.window));
    CSplashWnd* splash = CSplashWnd::Shown();
    QVERIFY(splash);
    QVERIFY(splash->isVisible());
    QVERIFY(splash->isWindow());
    QCOMPARE(splash->size(), QSize(120, 80));
    QCOMPARE(splash->grab().toImage().pixelColor(60, 40), QColor(10, 120, 200));
    QCOMPARE(splash->DurationMs(), kLong);

    // A second request is refused, not queued, and the first splash stays the one that Shown()
    // gives.
    QVERIFY(!ShowSplashPicture(kLong, Picture(), &main.window));
    QCOMPARE(CSplashWnd::Shown(), splash);

    // After it closes, a new one may come.
    splash->HideSplashWindow();
    // Shown() is empty as soon as HideSplashWindow() returns, with no turn of the event loop
    // between, so the next splash can follow at once even if the old object is still to be
    // deleted.
    QVERIFY(!CSplashWnd::Shown());
    QVERIFY(ShowSplashPicture(kLong, Picture(), nullptr));
}

void SplashTest::centresOnTheVisibleOwnerElseTheScreen() {
    QWidget owner;
    owner.setGeometry(100, 120, 500, 400);
    owner.show();
    QVERIFY(ShowSplashPicture(kLong, Picture(), &owner));
    // The centre meant is that of the frame, title bar included, not that of the owner's inner
    // area.
    QCOMPARE(CSplashWnd::Shown()->geometry().center(), owner.frameGeometry().center());
    CSplashWnd::Shown()->HideSplashWindow();

    // A hidden owner still decides the screen: the splash goes to the centre of the available area
    // of that owner's screen, not to where the owner would appear.
    owner.hide();
    QVERIFY(ShowSplashPicture(kLong, Picture(), &owner));
    QCOMPARE(CSplashWnd::Shown()->geometry().center(),
             owner.screen()->availableGeometry().center());
}

void SplashTest::missingPictureShowsNothingAndSwallowsNothing() {
    MainWindow main;
    // An id without a picture and a null pixmap are the failing inputs of the two entry points.
    // Both must return false and leave no filter behind, which the click further down proves by
    // getting through.
    QVERIFY(!ShowSplash(kLong, -4711, &main.window));
    QVERIFY(!ShowSplashPicture(kLong, QPixmap(), &main.window));
    QVERIFY(!CSplashWnd::Shown());
    QSignalSpy clicked(main.button, &QPushButton::clicked);
    QTest::mouseClick(main.button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

void SplashTest::firstClickOnlyClosesTheSplash() {
    MainWindow main;
    QSignalSpy clicked(main.button, &QPushButton::clicked);
    QVERIFY(ShowSplashPicture(kLong, Picture(), &main.window));
    // The guarded pointer turns null when the splash is deleted, so the checks below can tell a
    // splash that is only hidden from one that is gone.
    QPointer<CSplashWnd> splash = CSplashWnd::Shown();

    // A click is a press and a release. The press closes the splash and goes no further, so the
    // button never goes down and the release that follows clicks nothing.
    QTest::mouseClick(main.button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 0);
    QVERIFY(!CSplashWnd::Shown());
    QVERIFY(!splash || !splash->isVisible());
    QTRY_VERIFY(!splash);  // the object goes once the event is done with

    QTest::mouseClick(main.button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

void SplashTest::firstKeyOnlyClosesTheSplash() {
    MainWindow main;
    main.edit->setFocus();
    QVERIFY(ShowSplashPicture(kLong, Picture(), &main.window));

    // The key would type an "a" into the focused edit; the empty text shows that the press was
    // used up by closing the splash.
    QTest::keyClick(main.edit, Qt::Key_A);
    QCOMPARE(main.edit->text(), QString());
    QVERIFY(!CSplashWnd::Shown());

    QTest::keyClick(main.edit, Qt::Key_B);
    QCOMPARE(main.edit->text(), QStringLiteral("b"));
}

void SplashTest::shortcutKeyIsSwallowedToo() {
    MainWindow main;
    // Shortcuts need an active window, so without this wait the first F5 could be lost for reasons
    // that have nothing to do with the splash.
    QVERIFY(QTest::qWaitForWindowActive(&main.window));
    main.edit->setFocus();
    QSignalSpy triggered(main.shortcut, &QAction::triggered);
    QTest::keyClick(main.edit, Qt::Key_F5);
    QCOMPARE(triggered.count(), 1);  // the shortcut works without a splash

    QVERIFY(ShowSplashPicture(kLong, Picture(), &main.window));
    // The splash may have taken the activation when it appeared, hence the second wait.
    QVERIFY(QTest::qWaitForWindowActive(&main.window));
    // The focus widget is made to claim the key, so it arrives as a press.
    QKeyEvent query(QEvent::ShortcutOverride, Qt::Key_F5, Qt::NoModifier);
    // A new key event starts out accepted. Clearing that first means the accepted state checked
    // below can only come from HideSplashOnInput.
    query.ignore();
    QVERIFY(HideSplashOnInput(&query));
    QVERIFY(query.isAccepted());
    // The query alone must not close the splash. Were it closed here, the real press after it
    // would find no splash and trigger the shortcut.
    QVERIFY(CSplashWnd::Shown());

    QTest::keyClick(main.edit, Qt::Key_F5);
    QCOMPARE(triggered.count(), 1);
    QVERIFY(!CSplashWnd::Shown());
    QTest::keyClick(main.edit, Qt::Key_F5);
    QCOMPARE(triggered.count(), 2);
}

void SplashTest::otherEventsPassThrough() {
    MainWindow main;
    QVERIFY(ShowSplashPicture(kLong, Picture(), &main.window));

    // Releases, moves, double clicks and wheel turns are not presses.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QKeyEvent keyUp(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    QEvent paint(QEvent::UpdateRequest);
    // The element type is spelled out because the four pointers have different types, from which
    // no common one can be deduced.
    for (QEvent* e : std::initializer_list<QEvent*>{&release, &move, &keyUp, &paint}) {
        QVERIFY(!HideSplashOnInput(e));
    }
    QVERIFY(CSplashWnd::Shown());

    QMouseEvent rightPress(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::RightButton,
                           Qt::RightButton, Qt::NoModifier);
    // Any mouse button counts, not just the left one. The same event given again after the splash
    // has closed is no longer consumed.
    QVERIFY(HideSplashOnInput(&rightPress));
    QVERIFY(!CSplashWnd::Shown());
    // With no splash nothing is consumed.
    QVERIFY(!HideSplashOnInput(&rightPress));
}

void SplashTest::timerClosesItAndInputFlowsAgain() {
    MainWindow main;
    QSignalSpy clicked(main.button, &QPushButton::clicked);
    // The override wins over the 2500 asked for below, so DurationMs() gives 10 and the test does
    // not wait for the longer time.
    CSplashWnd::SetDurationOverride(10);
    QVERIFY(ShowSplashPicture(2500, Picture(), &main.window));
    QCOMPARE(CSplashWnd::Shown()->DurationMs(), 10);
    // This keeps running the event loop while it waits, which the splash's timer needs in order to
    // fire.
    QTRY_VERIFY(!CSplashWnd::Shown());

    QTest::mouseClick(main.button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

void SplashTest::keptAboveItsOwnerAndOnTheScreen() {
    // At start-up the wizard is shown after the splash; a window manager maps
    // it over the splash unless the splash asks to stay above.
    QWidget owner;
    QVERIFY(ShowSplashPicture(kLong, Picture(), &owner));
    CSplashWnd* splash = CSplashWnd::Shown();
    QVERIFY(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // True directly after the show call, with no event handling by the test between, so the call
    // itself has to see the splash onto the screen before it returns.
    QVERIFY(splash->IsOnScreen());  // painted once the window system showed it
    owner.show();
    // This shows only that the splash outlives the showing of its owner; staying above it rests on
    // the window flag checked before.
    QVERIFY(splash->isVisible());
}

void SplashTest::pressWhileNotOnTheScreenClosesItAndActs() {
    MainWindow main;
    QSignalSpy clicked(main.button, &QPushButton::clicked);
    QVERIFY(ShowSplashPicture(kLong, Picture(), &main.window));
    // Plain hide() bypasses HideSplashWindow(), which leaves a splash the user cannot see. A press
    // must then close it and still reach the button: one click here, against none in
    // firstClickOnlyClosesTheSplash.
    CSplashWnd::Shown()->hide();  // as if never mapped
    QTest::mouseClick(main.button, Qt::LeftButton);
    QVERIFY(!CSplashWnd::Shown());
    QCOMPARE(clicked.count(), 1);
}

void SplashTest::drawnInsideItsOwnerWhereNothingStaysOnTop() {
    // As on Wayland: a window of its own would go behind the wizard once that
    // is clicked, and still swallow the press.
    SetSplashInsideOwner(1);
    MainWindow main;
    main.window.resize(400, 300);
    // A child can only be on the screen once its window is exposed, and IsOnScreen() is checked
    // right after the splash is shown.
    QVERIFY(QTest::qWaitForWindowExposed(&main.window));
    QSignalSpy clicked(main.button, &QPushButton::clicked);
    QVERIFY(ShowSplashPicture(kLong, Picture(), &main.window));
    CSplashWnd* splash = CSplashWnd::Shown();
    QVERIFY(!splash->isWindow());
    QCOMPARE(splash->parentWidget(), &main.window);
    // As a child the splash is placed in its owner's coordinates, so it is compared with rect()
    // and not with the frame on the screen.
    QCOMPARE(splash->geometry().center(), main.window.rect().center());
    QVERIFY(splash->IsOnScreen());
    // Drawn above the owner's controls, where the user sees it.
    QCOMPARE(main.window.grab().toImage().pixelColor(main.window.rect().center()),
             QColor(10, 120, 200));
    QTest::mouseClick(main.button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 0);
    QVERIFY(!CSplashWnd::Shown());

    // Shown before its owner is, it shows with it and takes no press meanwhile.
    QWidget later;
    QVERIFY(ShowSplashPicture(kLong, Picture(), &later));
    // The owner has not been shown, so neither has its child; the press below is therefore passed
    // on rather than swallowed.
    QVERIFY(!CSplashWnd::Shown()->IsOnScreen());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QVERIFY(!HideSplashOnInput(&press));
}

QTEST_MAIN(SplashTest)
#include "controls_splash_test.moc"
