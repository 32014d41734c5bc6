/*
 * Builds windows from numbered templates and checks which tip belongs to a point in them. CenterOf
 * turns a control's id into a point, and ToolHitTest and ToolTipTextAt are asked about that point
 * directly, without showing the window. The last two tests show the window, send a tooltip event
 * to the widget under the point and read the text back from QToolTip. BuildDialog has to run
 * first, since EnableToolTips and the lookups work on the controls it makes.
 */
#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QtTest>

#include "res/dialog_builder.h"
#include "res/tooltips.h"

using namespace varnix::res;

namespace {

// The center is in the coordinates of the control's parent, so it serves as a window position only
// for direct children of the window. A missing control gives (-1, -1), a point outside the window.
QPoint CenterOf(QWidget* window, int id) {
    QWidget* control = Control(window, id);
    return control ? control->geometry().center() : QPoint(-1, -1);
}

// The tip the window shows over control `id` (or at `pos`), "" for none.
QString TipAt(QWidget* window, QPoint pos) {
    // Folds "no tip" and "a tip with empty text" into one empty string. Tests that must tell the
    // two apart call ToolTipTextAt and compare with std::nullopt.
    return ToolTipTextAt(window, pos).value_or(QString());
}

}  // namespace

class ResToolTipsTest : public QObject {
    Q_OBJECT
  private slots:
    void statusWindow_data();
    void statusWindow();
    void optionsWindow_data();
    void optionsWindow();
    void firstControlInCreationOrderWins();
    void hiddenAndUnnumberedControlsDoNotCount();
    void customLookup();
    void tipShowsThroughTheEventPath();
    void pageAnswersForItsOwnControls();
};

void ResToolTipsTest::statusWindow_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("tip");
    QTest::newRow("Close") << 2 << QStringLiteral("Closes the dialog without setting any options.");
    QTest::newRow("Find Server") << 1027
                                 << QStringLiteral(
                                        "Allows the user to find all servers and to "
                                        "change the current server.");
    QTest::newRow("Abort") << 1046
                           << QStringLiteral(
                                  "Aborts the job selected in the \"Recent Jobs\" list "
                                  "box, if the job is still active.");
    QTest::newRow("job list") << 1060 << QStringLiteral("Jobs that reside on the current server.");
    QTest::newRow("filter") << 1186 << QStringLiteral("This may take a few minutes.");
    // Inside the numbered group boxes: the box comes first and has no text,
    // although 1138, 1140 and 1136 have texts of their own.
    QTest::newRow("label in details") << 1138 << QString();
    QTest::newRow("Time Started") << 1140 << QString();
    QTest::newRow("label in server box") << 1136 << QString();
    QTest::newRow("Browse") << 1050 << QString();
    QTest::newRow("Server Log") << 1119 << QString();
}

// Each data row gets a dialog of its own, so no row sees controls or tip settings left by another.
void ResToolTipsTest::statusWindow() {
    QFETCH(int, id);
    QFETCH(QString, tip);
    QDialog dialog;
    BuildDialog(132, &dialog);
    EnableToolTips(&dialog);
    QCOMPARE(TipAt(&dialog, CenterOf(&dialog, id)), tip);
}

void ResToolTipsTest::optionsWindow_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("tip");
    QTest::newRow("Set") << 1020
                         << QStringLiteral(
                                "These options will remain set as long as the "
                                "application is open.");
    QTest::newRow("Set Now") << 1013
                             << QStringLiteral(
                                    "If set, all files time/date will be set to the "
                                    "time/date burned.");
    QTest::newRow("file systems") << 1012
                                  << QStringLiteral("Selects the file system type for a data job.");
    QTest::newRow("notification") << 1175 << QStringLiteral("Burn!");
    QTest::newRow("merge file") << 1176 << QStringLiteral("Print!");
    QTest::newRow("Browse in Server box") << 1188 << QStringLiteral("Discs Ahead:");
    QTest::newRow("server label in box") << 1030 << QString();  // created before the box
    QTest::newRow("Mode 2") << 1014 << QString();
    QTest::newRow("Session At Once") << 1015 << QString();
    QTest::newRow("volume label") << 1065 << QString();
}

void ResToolTipsTest::optionsWindow() {
    QFETCH(int, id);
    QFETCH(QString, tip);
    QDialog dialog;
    BuildDialog(129, &dialog);
    EnableToolTips(&dialog);
    QCOMPARE(TipAt(&dialog, CenterOf(&dialog, id)), tip);
}

void ResToolTipsTest::firstControlInCreationOrderWins() {
    // The print page's frame covers the whole page and comes last; the wizard's
    // server frame comes after the server name.
    QWidget page;
    BuildDialog(140, &page);
    QCOMPARE(ToolHitTest(&page, CenterOf(&page, 1004)), Control(&page, 1004));
    QCOMPARE(TipAt(&page, CenterOf(&page, 1053)),
             QStringLiteral("Browse for a printer specific (.PRN) or a Surething (.STD) file."));
    // Near the left edge no earlier control claims the point, so the frame itself answers. This
    // shows that it takes part in the search and loses above only because it comes last.
    QCOMPARE(ToolHitTest(&page, QPoint(2, 200)), Control(&page, 1134));
    QDialog wizard;
    BuildDialog(102, &wizard);
    QCOMPARE(TipAt(&wizard, CenterOf(&wizard, 1028)),
             QStringLiteral("Current server that all jobs wil be sent to."));
    QCOMPARE(TipAt(&wizard, CenterOf(&wizard, 1190)),
             QStringLiteral("Launch the about box to visit Corvane's website or to get product "
                            "support."));
    // The logo overlaps Next; the pages hide it.
    Control(&wizard, 1190)->hide();
    // With 1190 hidden, the same search goes on to 1107. While 1190 was shown it could claim
    // points that both controls cover.
    QCOMPARE(TipAt(&wizard, CenterOf(&wizard, 1107)), QStringLiteral("Go to the next page."));
}

void ResToolTipsTest::hiddenAndUnnumberedControlsDoNotCount() {
    QDialog dialog;
    BuildDialog(132, &dialog);
    // Inside the unnumbered "Jobs" box but on no control: nothing.
    const QRect jobs = DialogRectToPixels({18, 65, 344, 94}, UnitsOf(&dialog));
    // The point lies 3 pixels in and 20 down from the box's corner, clear of its controls. Both
    // calls must report nothing at all, not an empty text.
    QCOMPARE(ToolHitTest(&dialog, jobs.topLeft() + QPoint(3, 20)), nullptr);
    QCOMPARE(ToolTipTextAt(&dialog, jobs.topLeft() + QPoint(3, 20)), std::nullopt);
    // A hidden control is passed over.
    const QPoint abort = CenterOf(&dialog, 1046);
    // The dialog has not been shown, so isVisible() would be false for its controls anyway. The
    // search has to go by the hidden state set explicitly here, or the unshown windows in these
    // tests would give no hits.
    Control(&dialog, 1046)->hide();
    QCOMPARE(ToolHitTest(&dialog, abort), nullptr);
    // Outside every control.
    QCOMPARE(ToolHitTest(&dialog, QPoint(1, 1)), nullptr);
}

void ResToolTipsTest::customLookup() {
    // The wizard keeps tips off its job-type buttons.
    QDialog wizard;
    BuildDialog(102, &wizard);
    // The lookup given here decides the text by id. Returning std::nullopt for 1103 means no tip,
    // which is why the check below uses ToolTipTextAt: TipAt would turn that into an empty string.
    EnableToolTips(&wizard, [](int id) -> std::optional<QString> {
        if (id == 1103) return std::nullopt;
        return QStringLiteral("tip %1").arg(id);
    });
    QCOMPARE(ToolTipTextAt(&wizard, CenterOf(&wizard, 1103)), std::nullopt);
    QCOMPARE(TipAt(&wizard, CenterOf(&wizard, 1031)), QStringLiteral("tip 1031"));
    QVERIFY(ToolTipsEnabled(&wizard));
    DisableToolTips(&wizard);
    QVERIFY(!ToolTipsEnabled(&wizard));
}

void ResToolTipsTest::tipShowsThroughTheEventPath() {
    QDialog dialog;
    BuildDialog(132, &dialog);
    EnableToolTips(&dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // Sends the event as Qt would: to the deepest child under the point, or to the dialog where
    // there is no child. The event carries the position twice, in the receiver's coordinates and
    // in the screen's, so it is mapped separately for each.
    auto ask = [&](int id) {
        const QPoint pos = CenterOf(&dialog, id);
        QWidget* receiver = dialog.childAt(pos);
        if (!receiver) receiver = &dialog;
        QHelpEvent event(QEvent::ToolTip, receiver->mapFrom(&dialog, pos), dialog.mapToGlobal(pos));
        QApplication::sendEvent(receiver, &event);
    };
    ask(1046);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Aborts the job selected in the \"Recent Jobs\" "
                                              "list box, if the job is still active."));
    // A label inside the details box: the box has no text, no tip.
    ask(1040);
    // A tip may take some turns of the event loop to go away, hence the polling instead of a
    // single check.
    QTRY_VERIFY(!QToolTip::isVisible());
    // A widget's own tooltip does not get in the way.
    Control(&dialog, 1060)->setToolTip(QStringLiteral("own tip"));
    // Qt's default handling would show "own tip", so the text read below proves that the window's
    // lookup answered first.
    ask(1060);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Jobs that reside on the current server."));
    // Takes the tip down so that it is not still showing when the next test looks at QToolTip.
    QToolTip::hideText();
}

void ResToolTipsTest::pageAnswersForItsOwnControls() {
    QDialog host;
    host.resize(600, 400);
    auto* page = new QWidget(&host);
    BuildDialog(141, page);
    // The offset makes page and host coordinates differ. If the position were read in the host's
    // coordinates, the search would look 50 pixels off in both directions and miss the control.
    page->move(50, 50);
    page->setEnabled(true);
    page->show();
    EnableToolTips(&host);
    EnableToolTips(page);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const QPoint inPage = CenterOf(page, 1010);
    QWidget* receiver = page->childAt(inPage);
    QVERIFY(receiver);
    QHelpEvent event(QEvent::ToolTip, receiver->mapFrom(page, inPage), page->mapToGlobal(inPage));
    QApplication::sendEvent(receiver, &event);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(),
             QStringLiteral("Preselected job id, we recommend updating with your own id."));
    QToolTip::hideText();
}

// Defines main with a QApplication. The .moc include after it is needed because the Q_OBJECT class
// is defined in a .cpp file.
QTEST_MAIN(ResToolTipsTest)
#include "res_tooltips_test.moc"
