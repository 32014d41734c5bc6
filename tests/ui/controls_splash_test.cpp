// The splash window: when it may show, and the application-wide filter that
// swallows exactly the first key or mouse-button press.

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "controls/splash_wnd.h"
#include "res/bitmaps.h"

using namespace varnix;

namespace {

constexpr int kSplashBitmap = 219;
constexpr int kLong = 600000;  // never runs out during a test

// The program's window under the splash: a button, an edit and a shortcut.
struct MainWindow {
    QWidget window;
    QPushButton* button = new QPushButton(QStringLiteral("Data"));
    QLineEdit* edit = new QLineEdit;
    QAction* shortcut = new QAction(&window);
    MainWindow() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(button);
        layout->addWidget(edit);
        shortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
        shortcut->setShortcutContext(Qt::WindowShortcut);
        window.addAction(shortcut);
        window.show();
        window.activateWindow();
    }
};

}  // namespace

class SplashTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void forbiddenShowsNothing();
    void showsOneAtATime();
    void missingPictureShowsNothingAndSwallowsNothing();
    void firstClickOnlyClosesTheSplash();
    void firstKeyOnlyClosesTheSplash();
    void shortcutKeyIsSwallowedToo();
    void otherEventsPassThrough();
    void timerClosesItAndInputFlowsAgain();
};

void SplashTest::init() {
    if (res::LoadBitmap(kSplashBitmap).isNull()) QSKIP("the splash picture is not available");
    EnableSplash(true);
    CSplashWnd::SetDurationOverride(-1);
}

void SplashTest::cleanup() {
    if (CSplashWnd* splash = CSplashWnd::Shown()) splash->HideSplashWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EnableSplash(false);
}

void SplashTest::forbiddenShowsNothing() {
    EnableSplash(false);
    QVERIFY(!ShowSplash(kLong, kSplashBitmap, nullptr));
    QVERIFY(!CSplashWnd::Shown());
}

void SplashTest::showsOneAtATime() {
    MainWindow main;
    QVERIFY(ShowSplash(kLong, kSplashBitmap, &main.window));
    CSplashWnd* splash = CSplashWnd::Shown();
    QVERIFY(splash);
    QVERIFY(splash->isVisible());
    QVERIFY(splash->isWindow());
    QCOMPARE(splash->size(), QSize(466, 245));
    QCOMPARE(splash->DurationMs(), kLong);

    QVERIFY(!ShowSplash(kLong, kSplashBitmap, &main.window));
    QCOMPARE(CSplashWnd::Shown(), splash);

    // After it closes, a new one may come.
    splash->HideSplashWindow();
    QVERIFY(!CSplashWnd::Shown());
    QVERIFY(ShowSplash(kLong, kSplashBitmap, nullptr));
}

void SplashTest::missingPictureShowsNothingAndSwallowsNothing() {
    MainWindow main;
    QVERIFY(!ShowSplash(kLong, -4711, &main.window));
    QVERIFY(!CSplashWnd::Shown());
    QSignalSpy clicked(main.button, &QPushButton::clicked);
    QTest::mouseClick(main.button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

void SplashTest::firstClickOnlyClosesTheSplash() {
    MainWindow main;
    QSignalSpy clicked(main.button, &QPushButton::clicked);
    QVERIFY(ShowSplash(kLong, kSplashBitmap, &main.window));
    QPointer<CSplashWnd> splash = CSplashWnd::Shown();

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
    QVERIFY(ShowSplash(kLong, kSplashBitmap, &main.window));

    QTest::keyClick(main.edit, Qt::Key_A);
    QCOMPARE(main.edit->text(), QString());
    QVERIFY(!CSplashWnd::Shown());

    QTest::keyClick(main.edit, Qt::Key_B);
    QCOMPARE(main.edit->text(), QStringLiteral("b"));
}

void SplashTest::shortcutKeyIsSwallowedToo() {
    MainWindow main;
    QVERIFY(QTest::qWaitForWindowActive(&main.window));
    main.edit->setFocus();
    QSignalSpy triggered(main.shortcut, &QAction::triggered);
    QTest::keyClick(main.edit, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(triggered.count(), 1);  // the shortcut works without a splash

    QVERIFY(ShowSplash(kLong, kSplashBitmap, &main.window));
    QTest::keyClick(main.edit, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(triggered.count(), 1);
    QVERIFY(!CSplashWnd::Shown());
}

void SplashTest::otherEventsPassThrough() {
    MainWindow main;
    QVERIFY(ShowSplash(kLong, kSplashBitmap, &main.window));

    // Releases, moves, double clicks and wheel turns are not presses.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QKeyEvent keyUp(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    QEvent paint(QEvent::UpdateRequest);
    for (QEvent* e : std::initializer_list<QEvent*>{&release, &move, &keyUp, &paint}) {
        QVERIFY(!HideSplashOnInput(e));
    }
    QVERIFY(CSplashWnd::Shown());

    QMouseEvent rightPress(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::RightButton,
                           Qt::RightButton, Qt::NoModifier);
    QVERIFY(HideSplashOnInput(&rightPress));
    QVERIFY(!CSplashWnd::Shown());
    // With no splash nothing is consumed.
    QVERIFY(!HideSplashOnInput(&rightPress));
}

void SplashTest::timerClosesItAndInputFlowsAgain() {
    MainWindow main;
    QSignalSpy clicked(main.button, &QPushButton::clicked);
    CSplashWnd::SetDurationOverride(10);
    QVERIFY(ShowSplash(2500, kSplashBitmap, &main.window));
    QCOMPARE(CSplashWnd::Shown()->DurationMs(), 10);
    QTRY_VERIFY(!CSplashWnd::Shown());

    QTest::mouseClick(main.button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

QTEST_MAIN(SplashTest)
#include "controls_splash_test.moc"
