// The link label: its error table, opening with the fallback, its colours and
// fonts as the pointer comes and goes, and fitting its size to its text.

#include <QCursor>
#include <QMouseEvent>
#include <QTest>
#include <string>
#include <vector>

#include "controls/hyperlink.h"
#include "helpers/scripted_ui.h"
#include "platform/ui.h"
#include "res/contrast.h"

using namespace varnix;

namespace {

// An opener whose shell answers `shellResult` and that records what it was asked.
struct ScriptedOpener {
    // In these tests 33 and 42 count as opened, while 31, 26 and 4 count as failures.
    int shellResult = 33;
    // An empty optional means that no program is registered for pages.
    std::optional<std::string> registered;
    int startResult = 33;
    std::vector<std::string> opened, started;

    // The lambdas capture this, so the object must stay in place for as long as the opener is
    // called. In return, results changed after Make() apply to later calls, which the failed click
    // test uses.
    LinkOpener Make() {
        return LinkOpener{[this](const std::string& a) {
                              opened.push_back(a);
                              return shellResult;
                          },
                          [this] { return registered; },
                          [this](const std::string& line, int) {
                              started.push_back(line);
                              return startResult;
                          }};
    }
};

const QString kAddress = QStringLiteral("http://www.example.com/page.html");

// A prepared link in a shown window.
struct Fixture {
    QWidget window;
    CHyperLink* link = new CHyperLink(&window);
    testing::ScriptedUi ui;
    ScriptedOpener opener;
    // Text and address are both set before PreSubclassWindow, which prepares the link from them.
    // With an empty text, the address ends up as the text.
    explicit Fixture(const QString& text = QStringLiteral("Our site")) {
        window.resize(300, 100);
        link->setGeometry(10, 10, 200, 30);
        link->setText(text);
        QFont font = link->font();
        font.setStyleStrategy(QFont::NoAntialias);  // drawn colours stay exact
        link->setFont(font);
        link->SetLink(kAddress);
        link->PreSubclassWindow();
        link->SetUserInterface(&ui);
        link->SetOpener(opener.Make());
        window.show();
    }
    void Move() {
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(link, &move);
    }
    void Enter() {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(link, &enter);
    }
    // The window system's word that the pointer left; nothing else tells it.
    void Leave() {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
    }
};

// The match is exact, so it works on text only because the fixture turns antialiasing off; blended
// glyph edges would otherwise hide the pure colour.
bool Drawn(QWidget* w, QColor colour) {
    const QImage image = w->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour) return true;
        }
    }
    return false;
}

}  // namespace

// QTest runs the private slots one by one. A slot whose name ends in _data fills a table, and the
// slot without that ending runs once per row of it. The tests build their own objects, so no state
// passes between them.
class HyperLinkTest : public QObject {
    Q_OBJECT
  private slots:
    void errorTable_data();
    void errorTable();
    void reportLinkErrorShowsAWarning();
    void pageCommandLine_data();
    void pageCommandLine();
    void openFallsBackToTheRegisteredProgram();
    void colours();
    void pointerOverFromEnterUntilLeave();
    void successfulClickMarksVisited();
    void failedClickReportsAndStaysUnvisited();
    void addressAndTextTakeEachOther();
    void fitToText_data();
    void fitToText();
};

void HyperLinkTest::errorTable_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // Line breaks and the space at the end of the text for 26 are part of the expected strings.
    // Codes without a text of their own, such as 4 or -7, get the general sentence with the number
    // filled in, and so does 33, although it means success when opening.
    const std::pair<int, const char*> rows[] = {
        {0, "The operating system is out\nof memory or resources."},
        {2, "The specified file was not found."},
        {3, "The specified path was not found."},
        {5, "The operating system denied\naccess to the specified file."},
        {8, "There was not enough memory to complete the operation."},
        {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
        {26, "A sharing violation occurred. "},
        {27, "The filename association is\nincomplete or invalid."},
        {28, "The DDE transaction could not\nbe completed because the request timed out."},
        {29, "The DDE transaction failed."},
        {30,
         "The DDE transaction could not\nbe completed because other DDE transactions\nwere "
         "being processed."},
        {31, "There is no application associated\nwith the given filename extension."},
        {32, "The specified dynamic-link library was not found."},
        {4, "Unknown Error (4) occurred."},
        {1, "Unknown Error (1) occurred."},
        {-7, "Unknown Error (-7) occurred."},
        {33, "Unknown Error (33) occurred."},
    };
    for (const auto& [code, text] : rows) {
        // The row is named after its code, so a failure report shows which code it was.
        QTest::addRow("%d", code) << code << QString::fromUtf8(text);
    }
}

void HyperLinkTest::errorTable() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(LinkErrorText(code)), text);
    QCOMPARE(QString::fromStdString(LinkErrorMessage(code)),
             QStringLiteral("Unable to open hyperlink:\n\n") + text);
}

void HyperLinkTest::reportLinkErrorShowsAWarning() {
    Fixture f;
    // Code 26 has a text that ends in a space, so this also checks that the message reaches the
    // box untrimmed.
    f.link->ReportLinkError(26);
    QCOMPARE(f.ui.Messages().size(), std::size_t(1));
    QCOMPARE(f.ui.Messages()[0].text,
             std::string("Unable to open hyperlink:\n\nA sharing violation occurred. "));
    QCOMPARE(f.ui.Messages()[0].caption, std::string("VarnixClient"));
    QVERIFY(f.ui.Messages()[0].buttons == platform::Buttons::Ok);
}

void HyperLinkTest::pageCommandLine_data() {
    QTest::addColumn<QString>("registered");
    QTest::addColumn<QString>("line");
    const QString a = QStringLiteral(" http://x/");
    QTest::newRow("quoted %1") << QStringLiteral("\"/opt/web\" -nohome \"%1\" -x")
                               << QStringLiteral("\"/opt/web\" -nohome ") + a;
    QTest::newRow("bare %1") << QStringLiteral("web %1 -x") << QStringLiteral("web ") + a;
    // The quoted form is looked for first, even when a bare %1 stands earlier. The cut is made at
    // the quoted one, and the bare %1 stays in the line as it is.
    QTest::newRow("quoted before bare")
        << QStringLiteral("web %1x \"%1\"") << QStringLiteral("web %1x ") + a;
    // Without a placeholder nothing is cut, and the address goes at the end.
    QTest::newRow("no %1") << QStringLiteral("web --new") << QStringLiteral("web --new") + a;
    QTest::newRow("empty") << QString() << a;
}

void HyperLinkTest::pageCommandLine() {
    QFETCH(QString, registered);
    QFETCH(QString, line);
    QCOMPARE(QString::fromStdString(PageCommandLine(registered.toStdString(), "http://x/")), line);
}

void HyperLinkTest::openFallsBackToTheRegisteredProgram() {
    ScriptedOpener o;
    // A success code other than 33 must come back unchanged, and the registered program is not
    // tried.
    o.shellResult = 42;
    QCOMPARE(OpenLinkWith(o.Make(), "http://x/", kShowNormal), 42);
    QVERIFY(o.started.empty());

    // The shell fails and nothing is registered: the shell's own code.
    o.shellResult = 31;
    QCOMPARE(OpenLinkWith(o.Make(), "http://x/", kShowNormal), 31);
    QVERIFY(o.started.empty());

    // A registered program is started; its result is the answer.
    o.registered = "web \"%1\"";
    o.startResult = 2;
    QCOMPARE(OpenLinkWith(o.Make(), "http://x/", kShowNormal), 2);
    QCOMPARE(o.started, std::vector<std::string>{"web  http://x/"});
    o.startResult = 33;
    QCOMPARE(OpenLinkWith(o.Make(), "http://x/", kShowNormal), 33);

    // The desktop's own opener has no program registered beside it.
    const LinkOpener defaults = DefaultLinkOpener();
    QVERIFY(defaults.shellOpen);
    QVERIFY(!defaults.pageCommand);
}

void HyperLinkTest::colours() {
    Fixture f;
    QCOMPARE(f.link->LinkColour(), QColor(0, 0, 238));
    QCOMPARE(f.link->VisitedColour(), QColor(85, 26, 139));
    // Red, darkened as far as the background needs for the text to read.
    const QColor hover = f.link->HoverColour();
    QVERIFY(hover.red() >= 150 && hover.green() == 0 && hover.blue() == 0);
    QVERIFY(res::ContrastRatio(hover, f.link->palette().color(QPalette::Button)) >= 4.5);

    QCOMPARE(f.link->CurrentTextColour(), QColor(0, 0, 238));
    QVERIFY(Drawn(f.link, QColor(0, 0, 238)));
    // The hover colour must be absent before the pointer arrives. Otherwise finding it after the
    // move would prove nothing.
    QVERIFY(!Drawn(f.link, f.link->HoverColour()));
    // The background is the window's colour, kept in the link's button role.
    QCOMPARE(f.link->grab().toImage().pixelColor(f.link->width() - 1, f.link->height() - 1),
             f.link->palette().color(QPalette::Button));

    f.Move();
    QCOMPARE(f.link->CurrentTextColour(), f.link->HoverColour());
    QVERIFY(Drawn(f.link, f.link->HoverColour()));
    QVERIFY(!Drawn(f.link, QColor(0, 0, 238)));

    // The pointer has to leave first, because the hover colour would cover the visited one.
    f.Leave();
    // The scripted shell answers 33, which counts as opened and so marks the link visited.
    f.link->OnClicked();  // opens: visited
    QCOMPARE(f.link->CurrentTextColour(), QColor(85, 26, 139));
    QVERIFY(Drawn(f.link, QColor(85, 26, 139)));

    // Pointer over wins over visited.
    f.Move();
    QCOMPARE(f.link->CurrentTextColour(), f.link->HoverColour());
}

void HyperLinkTest::pointerOverFromEnterUntilLeave() {
    Fixture f;
    // The underline belongs to the hover state, so the resting font must not have one.
    QVERIFY(!f.link->font().underline());

    // Entering, or a move inside, lights the link.
    f.Enter();
    QVERIFY(f.link->IsPointerOver());
    QVERIFY(f.link->font().underline());
    QCOMPARE(f.link->CurrentTextColour(), f.link->HoverColour());
    f.Move();
    QVERIFY(f.link->IsPointerOver());

    // Leaving puts it out at once, whatever the global pointer position says
    // (on Wayland it is stale once the pointer has left the window).
    QCursor::setPos(f.link->mapToGlobal(QPoint(2, 2)));
    f.Leave();
    QVERIFY(!f.link->IsPointerOver());
    QVERIFY(!f.link->font().underline());
    QCOMPARE(f.link->CurrentTextColour(), QColor(0, 0, 238));
    QVERIFY(!Drawn(f.link, f.link->HoverColour()));

    // Leaving must not block a later hover: a move alone lights the link again.
    f.Move();
    QVERIFY(f.link->IsPointerOver());
}

void HyperLinkTest::successfulClickMarksVisited() {
    Fixture f;
    f.Move();
    QTest::mouseClick(f.link, Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(f.opener.opened, std::vector<std::string>{kAddress.toStdString()});
    QVERIFY(f.link->IsVisited());
    // No leave event was sent, so the successful click itself has to end the hover state. That is
    // why the visited colour shows at once, although the pointer has not moved away.
    QVERIFY(!f.link->IsPointerOver());
    QVERIFY(f.ui.Messages().empty());
    QCOMPARE(f.link->CurrentTextColour(), QColor(85, 26, 139));
}

void HyperLinkTest::failedClickReportsAndStaysUnvisited() {
    Fixture f;
    f.opener.shellResult = 26;
    QTest::mouseClick(f.link, Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(!f.link->IsVisited());
    QCOMPARE(f.ui.Messages().size(), std::size_t(1));
    // The box carries the full message with its heading, and the size check above shows that one
    // click reports once.
    QCOMPARE(f.ui.Messages()[0].text, LinkErrorMessage(26));

    // The opener reads this field when it is called, so the link sees the new result without being
    // given another opener.
    f.opener.shellResult = 4;
    f.link->OnClicked();
    QCOMPARE(f.ui.LastText(),
             std::string("Unable to open hyperlink:\n\nUnknown Error (4) occurred."));
    // Two failed attempts leave the link in its unvisited colour. No enter or move event was sent,
    // so the hover colour cannot mask the result.
    QCOMPARE(f.link->CurrentTextColour(), QColor(0, 0, 238));
}

void HyperLinkTest::addressAndTextTakeEachOther() {
    // No text: the address becomes the text.
    {
        // The braces matter: with parentheses, Fixture f(QString()) would declare a function
        // instead of an object.
        Fixture f{QString()};
        QCOMPARE(f.link->text(), kAddress);
        QCOMPARE(f.link->toolTip(), kAddress);
        QVERIFY(f.link->HasLinkCursor());
        QCOMPARE(f.link->cursor().shape(), Qt::PointingHandCursor);
    }
    // No address: the text becomes the address.
    {
        QWidget window;
        auto* link = new CHyperLink(&window);
        link->setText(QStringLiteral("http://from.text/"));
        // No address was set beforehand, so preparing the link has to take it from the text.
        link->PreSubclassWindow();
        QCOMPARE(link->Link(), QStringLiteral("http://from.text/"));
        QCOMPARE(link->toolTip(), QStringLiteral("http://from.text/"));
        // A later address changes the tooltip, not the text.
        link->SetLink(kAddress);
        QCOMPARE(link->toolTip(), kAddress);
        QCOMPARE(link->text(), QStringLiteral("http://from.text/"));
    }
}

// Alignment flags travel as int and are turned back into Qt::Alignment in the test. Between them
// the rows reach the three horizontal cases and both vertical ones, and one row adds a frame.
void HyperLinkTest::fitToText_data() {
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("framed");
    QTest::newRow("left, top") << int(Qt::AlignLeft | Qt::AlignTop) << false;
    QTest::newRow("centred") << int(Qt::AlignHCenter | Qt::AlignTop) << false;
    QTest::newRow("right") << int(Qt::AlignRight | Qt::AlignTop) << false;
    QTest::newRow("centred vertically") << int(Qt::AlignLeft | Qt::AlignVCenter) << false;
    QTest::newRow("framed, centred both ways") << int(Qt::AlignCenter) << true;
}

void HyperLinkTest::fitToText() {
    QFETCH(int, alignment);
    QFETCH(bool, framed);

    QWidget window;
    auto* link = new CHyperLink(&window);
    if (framed) link->setFrameStyle(QFrame::Box | QFrame::Plain);
    link->setAlignment(Qt::Alignment(alignment));
    link->setText(QStringLiteral("Tech support"));
    // Both sides are odd and QRect counts its edges inclusively, so right() is 210 and bottom() is
    // 60. Whether centring leaves an odd remainder depends on the font's measurements.
    const QRect before(10, 20, 201, 41);
    link->setGeometry(before);
    link->PreSubclassWindow();  // fits as it is prepared

    // The size is measured with the underlined font, which the link uses under the pointer, and
    // not with its resting font.
    QFont underlined = link->font();
    underlined.setUnderline(true);
    const QFontMetrics metrics(underlined);
    // The frame takes its width on both sides, so it counts twice in each direction.
    const int border = framed ? 2 * link->frameWidth() : 0;
    const int w = metrics.horizontalAdvance(link->text()) + border;
    const int h = metrics.height() + border;

    QRect expected = before;
    if (alignment & Qt::AlignVCenter) {
        // The division truncates, so an odd remainder leaves the result one pixel taller than the
        // text. With h = 16, dy is 12, the top becomes 32 and the bottom 48, which makes 17 rows.
        const int dy = (before.height() - h) / 2;
        expected.setTop(before.top() + dy);
        expected.setBottom(before.bottom() - dy);
    } else {
        expected.setHeight(h);
    }
    if (alignment & Qt::AlignHCenter) {
        // The same truncation applies across: with w = 70, dx is 65, and the edges 75 and 145
        // enclose 71 columns.
        const int dx = (before.width() - w) / 2;
        expected.setLeft(before.left() + dx);
        expected.setRight(before.right() - dx);
    } else if (alignment & Qt::AlignRight) {
        // The right edge stays put and the left one moves. With w = 70 the left becomes 141, and
        // 141 to 210 is exactly 70 columns.
        expected.setLeft(before.right() + 1 - w);
    } else {
        // Left alignment keeps the left edge, so changing the width alone is enough.
        expected.setWidth(w);
    }
    QCOMPARE(link->geometry(), expected);
    // Centring keeps the middle where it was (within the pixel truncation leaves).
    if (alignment & Qt::AlignHCenter)
        QVERIFY(qAbs(link->geometry().center().x() - before.center().x()) <= 1);

    // Fitting again changes nothing for left or right; centring only for odd leftovers.
    if (!(alignment & (Qt::AlignHCenter | Qt::AlignVCenter))) {
        link->FitToText();
        QCOMPARE(link->geometry(), expected);
    }
}

// The macro supplies main() and creates the QApplication that must exist before a widget is built.
// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(HyperLinkTest)
#include "controls_hyperlink_test.moc"
