/*
 * Drives the Qt user interface through real message boxes and file dialogs and checks what they
 * show and what comes back. A question blocks until its window closes, so an answerer is set up
 * before each one, acts while the window is open and is checked after the call returns. Filters,
 * boxes, closing and window ownership are tested from data rows, with enums carried as ints. The
 * last three tests check the helpers themselves: the scripted interface, the test clock and the
 * answerer's time limit.
 */
#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <functional>

#include "dialogs/qt_user_interface.h"
#include "helpers/modal_answer.h"
#include "helpers/scripted_ui.h"
#include "helpers/test_clock.h"

using varnix::QtUserInterface;
using varnix::platform::Answer;
using varnix::platform::Buttons;
using namespace varnix::testing;

// QtTest runs the private slots as tests. A slot ending in _data is not a test itself: it fills
// the table for the slot of the same name, which then runs once per row.
class ResQtUiTest : public QObject {
    Q_OBJECT
  private slots:
    void filters_data();
    void filters();
    void messageBoxes_data();
    void messageBoxes();
    void closingTheBoxAnswersItsEscapeButton_data();
    void closingTheBoxAnswersItsEscapeButton();
    void openAndSaveDialogs();
    void boxesAndFileDialogsBelongToTheWindowInUse_data();
    void boxesAndFileDialogsBelongToTheWindowInUse();
    void scriptedUiRecordsAndAnswers();
    void testClockDoesNotSleep();
    void modalAnswerGivesUpWhenNothingOpens();
};

// The input holds pairs of description and patterns parted by bars, and the output is the form
// QFileDialog takes.
void ResQtUiTest::filters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qt");
    // The description already ends in its pattern, so the pattern is not added a second time.
    QTest::newRow("job files") << "Varnix Jobs (*.qjb)|*.qjb"
                               << "Varnix Jobs (*.qjb)";
    QTest::newRow("trailing bars") << "Varnix Job (*.qjb)|*.qjb||"
                                   << "Varnix Job (*.qjb)";
    // Here the brackets hold only plain extensions, so the patterns are added in brackets of their
    // own, with the semicolon turned into a blank.
    QTest::newRow("description without patterns") << "Image Files (.gi or .iso)|*.iso;*.gi"
                                                  << "Image Files (.gi or .iso) (*.iso *.gi)";
    // Two pairs are joined by ";;", and the capitals of "*.PRN" are kept.
    QTest::newRow("two filters")
        << "Print Files (.std or .prn)|*.std;*.PRN|Image Files (.bmp or .jpg)|*.bmp;*.jpg"
        << "Print Files (.std or .prn) (*.std *.PRN);;"
           "Image Files (.bmp or .jpg) (*.bmp *.jpg)";
    // Every file, as on Windows: Qt's "*.*" would want a period in the name.
    QTest::newRow("all") << "All|*.*"
                         << "All (*)";
    // A description with no pattern after it accepts every file.
    QTest::newRow("pattern missing") << "Text"
                                     << "Text (*)";
}

void ResQtUiTest::filters() {
    QFETCH(QString, filter);
    QFETCH(QString, qt);
    QCOMPARE(QtUserInterface::ToQtFilter(filter.toStdString()), qt);
}

// The rows also fix the icon: "Error" is critical, "Reminder" is information, other boxes with OK
// alone are warnings, and those with a choice are questions.
void ResQtUiTest::messageBoxes_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("click");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("icon");
    QTest::newRow("error") << "Error" << int(Buttons::Ok) << int(QMessageBox::Ok) << int(Answer::Ok)
                           << int(QMessageBox::Critical);
    QTest::newRow("warning") << "Warning" << int(Buttons::Ok) << int(QMessageBox::Ok)
                             << int(Answer::Ok) << int(QMessageBox::Warning);
    QTest::newRow("program title") << "VarnixClient" << int(Buttons::Ok) << int(QMessageBox::Ok)
                                   << int(Answer::Ok) << int(QMessageBox::Warning);
    QTest::newRow("not a server") << "Not a Varnix Server" << int(Buttons::Ok)
                                  << int(QMessageBox::Ok) << int(Answer::Ok)
                                  << int(QMessageBox::Warning);
    QTest::newRow("alert no") << "Alert" << int(Buttons::YesNoCancel) << int(QMessageBox::No)
                              << int(Answer::No) << int(QMessageBox::Question);
    QTest::newRow("alert cancel") << "Alert" << int(Buttons::YesNoCancel)
                                  << int(QMessageBox::Cancel) << int(Answer::Cancel)
                                  << int(QMessageBox::Question);
    QTest::newRow("merge yes") << "Merge File?" << int(Buttons::YesNo) << int(QMessageBox::Yes)
                               << int(Answer::Yes) << int(QMessageBox::Question);
    QTest::newRow("ok cancel") << "Alert" << int(Buttons::OkCancel) << int(QMessageBox::Cancel)
                               << int(Answer::Cancel) << int(QMessageBox::Question);
    QTest::newRow("reminder") << "Reminder" << int(Buttons::Ok) << int(QMessageBox::Ok)
                              << int(Answer::Ok) << int(QMessageBox::Information);
}

void ResQtUiTest::messageBoxes() {
    QFETCH(QString, caption);
    QFETCH(int, buttons);
    QFETCH(int, click);
    QFETCH(int, answer);
    QFETCH(int, icon);
    QDialog owner;
    QtUserInterface ui(&owner);
    // Filled while the box is open, because the box is only examined inside the callback and the
    // comparison comes after Message has returned.
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    int shownButtons = 0;
    // Has to exist before Message is called, since that call does not return until the box is
    // closed.
    ModalAnswer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // A failed check in here leaves only the lambda, though the test still counts as failed.
        QVERIFY(box);
        shownIcon = box->icon();
        shownButtons = int(box->standardButtons());
        QCOMPARE(box->parentWidget(), &owner);
        // Clicking the real button closes the box and lets Message return the matching answer.
        box->button(QMessageBox::StandardButton(click))->click();
    });
    const Answer result = ui.Message("line one\nline two", caption.toStdString(), Buttons(buttons));
    QVERIFY(answerer.Answered());
    QCOMPARE(answerer.Title(), caption);
    QCOMPARE(answerer.Text(), QStringLiteral("line one\nline two"));
    QCOMPARE(int(result), answer);
    QCOMPARE(int(shownIcon), icon);
    // Indexed by the value of Buttons, so the order must match that enum. The "merge yes" row
    // carries YesNo, which picks the third entry, Yes and No.
    const int expectedButtons[] = {QMessageBox::Ok, QMessageBox::Ok | QMessageBox::Cancel,
                                   QMessageBox::Yes | QMessageBox::No,
                                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel};
    QCOMPARE(shownButtons, expectedButtons[buttons]);
}

// Closing gives Cancel where there is such a button, otherwise No, and OK where that is the only
// one. With Yes, No and Cancel together, Cancel wins over No.
void ResQtUiTest::closingTheBoxAnswersItsEscapeButton_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("answer");
    QTest::newRow("ok") << int(Buttons::Ok) << int(Answer::Ok);
    QTest::newRow("ok cancel") << int(Buttons::OkCancel) << int(Answer::Cancel);
    QTest::newRow("yes no") << int(Buttons::YesNo) << int(Answer::No);
    QTest::newRow("yes no cancel") << int(Buttons::YesNoCancel) << int(Answer::Cancel);
}

void ResQtUiTest::closingTheBoxAnswersItsEscapeButton() {
    QFETCH(int, buttons);
    QFETCH(int, answer);
    QtUserInterface ui;
    // Dismisses the box without pressing a button, and like every answerer here it is set up
    // before the question.
    auto escape = ModalAnswer::Reject();
    QCOMPARE(int(ui.Message("text", "Alert", Buttons(buttons))), answer);
    QVERIFY(escape->Answered());
}

void ResQtUiTest::openAndSaveDialogs() {
    QTemporaryDir dir;
    const QString job = dir.filePath(QStringLiteral("one.qjb"));
    // The file has to exist to be opened. The unnamed stream is closed at the end of the
    // statement, so the file is complete before the dialog looks for it.
    std::ofstream(job.toStdString()) << "x";
    QtUserInterface ui;

    auto choose = ModalAnswer::ChooseFile(job);
    QCOMPARE(ui.OpenFileName("Open", "Varnix Job (*.qjb)|*.qjb"), job.toStdString());
    QVERIFY(choose->Answered());
    QCOMPARE(choose->ClassName(), QStringLiteral("QFileDialog"));

    auto cancel = ModalAnswer::ChooseFile(QString());
    // A cancelled dialog gives nullopt and not an empty path.
    QCOMPARE(ui.OpenFileName("Open", "Varnix Job (*.qjb)|*.qjb"), std::nullopt);
    QVERIFY(cancel->Answered());

    // Saving over an existing file asks nothing; a name without extension stays so.
    bool asked = false;
    auto save = std::make_unique<ModalAnswer>([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        QVERIFY(dialog->nameFilters().contains(QStringLiteral("Varnix Jobs (*.qjb)")));
        // Set after the checks: if one of them fails, the lambda is left early and the QVERIFY on
        // asked fails too.
        asked = true;
        AnswerFileDialog(dialog, dir.filePath(QStringLiteral("plain")));
    });
    // The suggested name ends in .qjb but the chosen one does not, so the expected path shows that
    // no extension is added.
    QCOMPARE(ui.SaveFileName("Job0.qjb", "Varnix Jobs (*.qjb)|*.qjb"),
             dir.filePath(QStringLiteral("plain")).toStdString());
    QVERIFY(asked);

    // The helper for files answers the folder dialog too. The title check shows that the argument
    // of ChooseFolder becomes the window's title.
    auto folder = ModalAnswer::ChooseFile(dir.path());
    QCOMPARE(ui.ChooseFolder("Choose a folder"), dir.path().toStdString());
    QCOMPARE(folder->Title(), QStringLiteral("Choose a folder"));
}

void ResQtUiTest::boxesAndFileDialogsBelongToTheWindowInUse_data() {
    QTest::addColumn<bool>("withOwner");
    QTest::addColumn<bool>("dialogOpen");
    QTest::addColumn<QString>("expected");
    // A window without a parent is free to go behind the one it blocks.
    QTest::newRow("owner only") << true << false << "owner";
    QTest::newRow("dialog over the owner") << true << true << "dialog";
    QTest::newRow("no owner, a dialog open") << false << true << "dialog";
    QTest::newRow("no owner, a window shown") << false << false << "owner";
}

void ResQtUiTest::boxesAndFileDialogsBelongToTheWindowInUse() {
    QFETCH(bool, withOwner);
    QFETCH(bool, dialogOpen);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QDialog owner;
    // The object names let the test tell by text which window became the parent.
    owner.setObjectName(QStringLiteral("owner"));
    owner.show();
    // A child of owner and yet on the stack: declared later, it is destroyed first and takes
    // itself off its parent, so owner does not delete it.
    QDialog dialog(&owner);
    dialog.setObjectName(QStringLiteral("dialog"));
    // open() shows the dialog as modal and returns at once, where exec() would hold the test here.
    if (dialogOpen) dialog.open();
    // Without an owner the interface has to find the window in use itself: the open dialog if
    // there is one, otherwise the shown owner.
    QtUserInterface ui(withOwner ? &owner : nullptr);
    // The results are ignored, as each question is closed unanswered and only its parent matters.
    const std::function<void()> asks[] = {
        [&] { ui.Message("text", "Error", Buttons::Ok); },
        [&] { ui.OpenFileName("Open", "Varnix Job (*.qjb)|*.qjb"); },
        [&] { ui.SaveFileName("Job0.qjb", "Varnix Jobs (*.qjb)|*.qjb"); },
        [&] { ui.OpenFileNames("Add Files", "All|*.*"); },
        [&] { ui.ChooseFolder("Choose a folder"); },
    };
    for (const auto& ask : asks) {
        // Stays "none" if the window has no parent, which matches no row.
        QString parent = QStringLiteral("none");
        ModalAnswer answer([&](QWidget* modal) {
            if (modal->parentWidget()) parent = modal->parentWidget()->objectName();
            modal->close();
        });
        ask();
        QVERIFY(answer.Answered());
        QCOMPARE(parent, expected);
    }
}

void ResQtUiTest::scriptedUiRecordsAndAnswers() {
    ScriptedUi ui;
    // Queued answers are used up first, one for each question; the defaults apply only after that.
    ui.QueueAnswer(Answer::Yes);
    QCOMPARE(ui.Message("first", "Alert", Buttons::YesNoCancel), Answer::Yes);
    // Queue empty: OK boxes say OK, others the cancelling answer.
    QCOMPARE(ui.Message("second", "Error", Buttons::Ok), Answer::Ok);
    QCOMPARE(ui.Message("third", "Alert", Buttons::YesNoCancel), Answer::Cancel);
    QCOMPARE(ui.Message("fourth", "Merge File?", Buttons::YesNo), Answer::No);
    QCOMPARE(ui.Messages().size(), std::size_t(4));
    // Messages are kept in the order asked, so index 1 is "second" with the caption "Error".
    QCOMPARE(ui.Messages()[1].caption, std::string("Error"));
    QCOMPARE(ui.LastText(), std::string("fourth"));

    ui.QueueFile("/tmp/a.qjb");
    // One queue serves the different file questions: the save takes the path, and the open takes
    // this nullopt as a cancelled dialog. The folder question then finds the queue empty and gets
    // nullopt as well.
    ui.QueueFile(std::nullopt);
    QCOMPARE(ui.SaveFileName("Job0.qjb", "Varnix Jobs (*.qjb)|*.qjb"), std::string("/tmp/a.qjb"));
    QCOMPARE(ui.OpenFileName("Open", "All|*.*"), std::nullopt);
    QCOMPARE(ui.ChooseFolder("Choose a folder"), std::nullopt);
    QCOMPARE(ui.FileDialogs().size(), std::size_t(3));
    // For a save this field holds the suggested name, as that question has no title.
    QCOMPARE(ui.FileDialogs()[0].titleOrName, std::string("Job0.qjb"));
    QCOMPARE(ui.FileDialogs()[2].kind, ScriptedUi::FileAsked::Folder);
    ui.Clear();
    QVERIFY(ui.Messages().empty());
}

void ResQtUiTest::testClockDoesNotSleep() {
    TestClock clock;
    int hooked = 0;
    // The hook gets the length of each sleep, so 700 and 1000 add up to 1700.
    clock.OnSleep([&](int ms) { hooked += ms; });
    QElapsedTimer elapsed;
    elapsed.start();
    clock.SleepMs(700);
    clock.SleepMs(1000);
    // Real sleeping would take at least 1700 ms, far over this limit, while a slow machine still
    // has room.
    QVERIFY(elapsed.elapsed() < 500);
    QCOMPARE(clock.Sleeps(), (std::vector<int>{700, 1000}));
    // QCOMPARE wants the same type on both sides, hence the LL.
    QCOMPARE(clock.TotalMs(), 1700LL);
    QCOMPARE(hooked, 1700);
}

void ResQtUiTest::modalAnswerGivesUpWhenNothingOpens() {
    ModalAnswer answerer([](QWidget*) {}, 50);
    // The wait of 200 is longer than the 50 given to the answerer, so it covers the moment of
    // giving up and still ends without an answer.
    QVERIFY(!WaitUntil([&] { return answerer.Answered(); }, 200));
    QVERIFY(!answerer.Answered());
}

QTEST_MAIN(ResQtUiTest)
#include "res_qt_ui_test.moc"
