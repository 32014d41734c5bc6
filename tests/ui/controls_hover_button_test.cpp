// The picture button: which picture is drawn in which state, the companion
// window, and a button whose pictures are missing.

#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "controls/control_factory.h"
#include "controls/hover_button.h"
#include "res/bitmaps.h"
#include "res/dialog_builder.h"

using namespace varnix;

namespace {

// The pixmap has the same 40 by 20 size as the fixture's button and is one flat opaque colour, so
// a single sampled pixel tells which picture was drawn.
QPixmap Solid(QColor colour) {
    QPixmap pixmap(40, 20);
    pixmap.fill(colour);
    return pixmap;
}

// Each colour lights a different channel, so the three states cannot be confused when one pixel is
// compared.
const QColor kNormal(200, 0, 0), kDisabled(0, 200, 0), kHover(0, 0, 200);

// grab() paints the widget into an off-screen pixmap, so the colour reflects the state at the time
// of the call. The pixel at (5, 5) must stay clear of the focus frame, because the focus test
// expects it unchanged while a frame is shown.
QColor DrawnColour(QWidget* w) { return w->grab().toImage().pixelColor(5, 5); }

// Pixels of the drawn button that are not its picture's colour.
int PixelsOtherThan(QWidget* w, QColor picture) {
    const QImage image = w->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        // The comparison adds 1 for a differing pixel and 0 for a match, so a result of 0 means
        // the whole button is one flat colour.
        for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) != picture;
    }
    return count;
}

// sendEvent delivers synchronously, so callers can check the button on the next line without
// running the event loop. The event is built by hand, which leaves the real cursor where it is.
// Local and window positions are equal here because the buttons given to it sit at the window's
// origin.
void PointerEnters(QWidget* w) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(w, &enter);
}

// No button is held, so this is a plain hover move and not a drag. It can be sent without an enter
// event first, which the tracking test depends on.
void PointerMoves(QWidget* w) {
    QMouseEvent move(QEvent::MouseMove, QPointF(6, 6), w->mapToGlobal(QPointF(6, 6)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

void PointerLeaves(QWidget* w) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
}

// A button with its companion text in a window of its own.
struct Fixture {
    // The window owns the button and the label through Qt's parent relation and deletes them with
    // itself, so the raw pointers below need no cleanup.
    QWidget window;
    CHoverButton* button = new CHoverButton(&window);
    QLabel* companion = new QLabel(QStringLiteral("What the button does"), &window);
    Fixture() {
        button->setGeometry(0, 0, 40, 20);
        companion->setGeometry(0, 30, 100, 20);
        // An explicit hide keeps window.show() from showing this child together with the rest.
        companion->hide();
        // The pictures go in the order normal, disabled, hover. SetBitmaps takes its resource
        // numbers in the same order.
        button->SetPixmaps(Solid(kNormal), Solid(kDisabled), Solid(kHover));
        button->SetCompanionWindow(companion);
        window.resize(120, 60);
        window.show();
    }
};

}  // namespace

class HoverButtonTest : public QObject {
    Q_OBJECT
  private slots:
    void pictureFollowsThePointer();
    void moveStartsTrackingOnce();
    void disabledShowsItsPictureAndIgnoresThePointer();
    void clickKeepsThePicture();
    void setBitmapsClearsHovering();
    void nextButtonUsesItsGreyedPicture();
    void missingPicturesShowTheText();
    void templateButtonsAreHoverButtons();
    void keyboardFocusDrawsAFrame_data();
    void keyboardFocusDrawsAFrame();
};

void HoverButtonTest::pictureFollowsThePointer() {
    Fixture f;
    QCOMPARE(DrawnColour(f.button), kNormal);
    // isHidden() reads the label's own flag, so the answer does not depend on whether the parent
    // window is on screen.
    QVERIFY(f.companion->isHidden());

    PointerEnters(f.button);
    QVERIFY(f.button->IsHovering());
    QCOMPARE(DrawnColour(f.button), kHover);
    QVERIFY(!f.companion->isHidden());

    PointerLeaves(f.button);
    QVERIFY(!f.button->IsHovering());
    QVERIFY(!f.button->IsTracking());
    QCOMPARE(DrawnColour(f.button), kNormal);
    QVERIFY(f.companion->isHidden());
}

// Moves arrive here with no enter event before them, so a move alone has to start both tracking
// and hovering.
void HoverButtonTest::moveStartsTrackingOnce() {
    Fixture f;
    PointerMoves(f.button);
    QVERIFY(f.button->IsTracking());
    QVERIFY(f.button->IsHovering());
    PointerMoves(f.button);
    QVERIFY(f.button->IsHovering());
    PointerLeaves(f.button);
    // The next move after leaving asks again.
    PointerMoves(f.button);
    QVERIFY(f.button->IsTracking());
    QCOMPARE(DrawnColour(f.button), kHover);
}

void HoverButtonTest::disabledShowsItsPictureAndIgnoresThePointer() {
    Fixture f;
    f.button->setEnabled(false);
    QCOMPARE(DrawnColour(f.button), kDisabled);
    // Both kinds of pointer event are tried, since either one can start hovering on an enabled
    // button.
    PointerEnters(f.button);
    PointerMoves(f.button);
    QVERIFY(!f.button->IsHovering());
    QCOMPARE(DrawnColour(f.button), kDisabled);

    // Disabled while hovered: its own picture, and the companion left as it was.
    f.button->setEnabled(true);
    PointerEnters(f.button);
    QCOMPARE(DrawnColour(f.button), kHover);
    QVERIFY(!f.companion->isHidden());
    f.button->setEnabled(false);
    QCOMPARE(DrawnColour(f.button), kDisabled);
    QVERIFY(!f.companion->isHidden());
}

void HoverButtonTest::clickKeepsThePicture() {
    Fixture f;
    QSignalSpy clicked(f.button, &QPushButton::clicked);
    PointerEnters(f.button);
    // The pointer is still over the button, so the hover picture must survive both the press and
    // the release, with no separate pressed look.
    QTest::mousePress(f.button, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(DrawnColour(f.button), kHover);
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(DrawnColour(f.button), kHover);

    PointerLeaves(f.button);
    f.button->setFocus();
    // Focus and default status would change the look of an ordinary push button. Here the sampled
    // pixel must still be the normal picture's.
    f.button->setDefault(true);
    QCOMPARE(DrawnColour(f.button), kNormal);
}

void HoverButtonTest::setBitmapsClearsHovering() {
    Fixture f;
    PointerEnters(f.button);
    QVERIFY(f.button->IsHovering());
    // The hover picture stays blue in the new set, so a red pixel afterwards shows that the hover
    // state was dropped, although no leave event was sent.
    QVERIFY(f.button->SetPixmaps(Solid(kNormal), Solid(kNormal), Solid(kHover)));
    QVERIFY(!f.button->IsHovering());
    QVERIFY(!f.button->IsTracking());
    QCOMPARE(DrawnColour(f.button), kNormal);
}

void HoverButtonTest::nextButtonUsesItsGreyedPicture() {
    const QPixmap greyed = res::LoadBitmap(220);
    const QPixmap normal = res::LoadBitmap(172);
    if (greyed.isNull() || normal.isNull()) QSKIP("the pictures of Next are not available");

    // Pictures may be partly transparent: compare with buttons that draw each
    // picture as their normal one, on the same background.
    QWidget window;
    // The buttons share one size because QImage equality also compares dimensions, and they are
    // placed 100 pixels apart down the window.
    auto make = [&](int y) {
        auto* b = new CHoverButton(&window);
        b->setGeometry(0, y, greyed.width(), greyed.height());
        return b;
    };
    CHoverButton* next = make(0);
    QVERIFY(next->SetBitmaps(172, 220, 171));
    CHoverButton* showsGreyed = make(100);
    // With the same picture in all three slots, the reference button looks the same whatever state
    // it is in.
    showsGreyed->SetPixmaps(greyed, greyed, greyed);
    CHoverButton* showsNormal = make(200);
    showsNormal->SetPixmaps(normal, normal, normal);
    window.show();
    auto drawn = [](QWidget* w) { return w->grab().toImage(); };

    QCOMPARE(drawn(next), drawn(showsNormal));
    next->setEnabled(false);
    PointerEnters(next);
    QCOMPARE(drawn(next), drawn(showsGreyed));
    // If the two pictures looked alike, the equality checks above would pass with the wrong one
    // drawn. This rules that out.
    QVERIFY(drawn(next) != drawn(showsNormal));
}

void HoverButtonTest::missingPicturesShowTheText() {
    QWidget window;
    auto* button = new CHoverButton(&window);
    button->setText(QStringLiteral("Next"));
    button->setGeometry(0, 0, 90, 40);
    auto* plain = new QPushButton(QStringLiteral("Next"), &window);
    plain->setGeometry(0, 50, 90, 40);
    // SetBitmaps still returns true when none of the numbers yields a picture, so its result does
    // not tell whether pictures were loaded.
    QVERIFY(button->SetBitmaps(-12345, -12345, -12345));
    window.show();

    QVERIFY(button->CurrentPicture().isNull());
    // Drawn as an ordinary button with its text.
    QCOMPARE(button->grab().toImage(), plain->grab().toImage());

    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);

    // Only one picture missing: that state falls back to the text, the others draw.
    button->SetPixmaps(Solid(kNormal), QPixmap(), Solid(kHover));
    // The picture is 40 by 20 on a 90 by 40 button, so this also needs it to cover the top left
    // corner; centred at its own size it would miss the pixel.
    QCOMPARE(DrawnColour(button), kNormal);
    button->setEnabled(false);
    // The reference must be disabled as well, because the style draws disabled text differently.
    plain->setEnabled(false);
    QCOMPARE(button->grab().toImage(), plain->grab().toImage());
}

void HoverButtonTest::templateButtonsAreHoverButtons() {
    QDialog wizard;
    QVERIFY(res::BuildDialog(102, &wizard, MakeCustomControl));
    auto* next = res::ControlAs<CHoverButton>(&wizard, 1107);
    QVERIFY(next);
    QCOMPARE(next->text(), QStringLiteral("Next"));
    QCOMPARE(next->focusPolicy(), Qt::StrongFocus);
    QVERIFY(res::ControlAs<CHoverButton>(&wizard, 1103));
}

// Focus from the keyboard or the program shows the frame and focus from the mouse does not, until
// a key is pressed. Leaving the window and coming back keeps whichever applied before.
void HoverButtonTest::keyboardFocusDrawsAFrame_data() {
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("pressKey");
    QTest::addColumn<bool>("windowLeftAndBack");
    QTest::addColumn<bool>("frame");
    QTest::newRow("tab") << int(Qt::TabFocusReason) << false << false << true;
    QTest::newRow("back tab") << int(Qt::BacktabFocusReason) << false << false << true;
    QTest::newRow("mnemonic") << int(Qt::ShortcutFocusReason) << false << false << true;
    QTest::newRow("program, as a screen appears")
        << int(Qt::OtherFocusReason) << false << false << true;
    QTest::newRow("mouse") << int(Qt::MouseFocusReason) << false << false << false;
    QTest::newRow("mouse, then a key") << int(Qt::MouseFocusReason) << true << false << true;
    QTest::newRow("mouse, window left and back")
        << int(Qt::MouseFocusReason) << false << true << false;
    QTest::newRow("tab, window left and back") << int(Qt::TabFocusReason) << false << true << true;
}

void HoverButtonTest::keyboardFocusDrawsAFrame() {
    QFETCH(int, reason);
    QFETCH(bool, pressKey);
    QFETCH(bool, windowLeftAndBack);
    QFETCH(bool, frame);
    Fixture f;
    auto* other = new QPushButton(QStringLiteral("Other"), &f.window);
    other->setGeometry(60, 0, 50, 20);
    // A child added after its window was shown stays hidden until it is shown itself.
    other->show();
    f.window.activateWindow();
    // Keyboard focus is given within the active window, so hasFocus() below would fail without
    // this wait.
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    // Focus starts elsewhere, so the later setFocus is a real change and delivers a focus-in event
    // carrying the reason under test.
    other->setFocus();
    const QColor picture = DrawnColour(f.button);  // normal or hover, as the pointer is
    QCOMPARE(PixelsOtherThan(f.button, picture), 0);

    f.button->setFocus(Qt::FocusReason(reason));
    QVERIFY(f.button->hasFocus());
    if (pressKey) QTest::keyClick(f.button, Qt::Key_Shift);
    if (windowLeftAndBack) {
        // These events carry the window activation reason, which says nothing about how focus was
        // first gained. The button therefore has to remember whether the frame was showing.
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(f.button, &out);
        QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(f.button, &in);
    }
    QCOMPARE(f.button->ShowsFocusFrame(), frame);
    // Comparing the truth value with the column checks both directions: a frame must be drawn when
    // expected, and not a single pixel may differ otherwise.
    QCOMPARE(PixelsOtherThan(f.button, picture) > 0, frame);
    QCOMPARE(DrawnColour(f.button), picture);  // the picture itself stays

    other->setFocus(Qt::TabFocusReason);
    QVERIFY(!f.button->ShowsFocusFrame());
    QCOMPARE(PixelsOtherThan(f.button, picture), 0);
}

QTEST_MAIN(HoverButtonTest)
#include "controls_hover_button_test.moc"
