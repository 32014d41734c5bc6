// The status dialog on status files under a temporary network root: the
// server box, the rows kept across ticks, the filters, the details, Abort, the
// server changes, the tooltips and the read off the window's thread.

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "dialogs/server_list_dlg.h"
#include "dialogs/status_dlg.h"
#include "helpers/modal_answer.h"
#include "helpers/scripted_ui.h"
#include "helpers/server_list_answer.h"
#include "helpers/test_clock.h"
#include "job/job_description.h"
#include "res/dialog_builder.h"
#include "res/strings.h"
#include "res/tooltips.h"
#include "scripted_network.h"

using namespace varnix;
using namespace varnix::testing;

namespace {

// Checks the status dialog against status files written below a temporary directory that takes the
// place of the network. Before each test, init builds a new root, scripted services and a default
// file for SRV; Open then fills the job fields and creates the dialog, which starts its first
// read. A test changes the file and calls OnTimer to step a refresh by hand, or queues an answer
// before a click that will ask. Most tests let a read finish at once; the last three hold it back
// to check overlapping, outdated and hanging reads.
struct Job {
    QString id;
    QString client;
    QString status;
};

// A status file: the System section, the current and completed lists and one
// section per job (its JobID is the part after the first underscore).
QByteArray StatusText(const QList<Job>& current, const QList<Job>& completed,
                      const QByteArray& system =
                          "SystemDesc=Test server\r\nSystemStatus=Busy\r\n"
                          "DriveSpace=2048\r\n") {
    // The system text must end with a line break, since the next section header is appended
    // directly to it.
    QByteArray text = "[System]\r\n" + system;
    text += "[JobList]\r\n";
    for (int i = 0; i < current.size(); ++i)
        text += QStringLiteral("Job%1=%2\r\n").arg(i).arg(current[i].id).toUtf8();
    text += "[CompletedJobs]\r\n";
    // Numbering starts again at 0 in this list, so both lists can have a Job0.
    for (int i = 0; i < completed.size(); ++i)
        text += QStringLiteral("Job%1=%2\r\n").arg(i).arg(completed[i].id).toUtf8();
    for (const Job& job : current + completed) {
        // PC1_Alpha gives the section [PC1_Alpha] with JobID=Alpha; further underscores would stay
        // in the JobID. The counts 1 to 5 all differ, so a value shown in the wrong label is
        // noticed. TimeCompleted is present but empty, which is not the same as missing.
        text += QStringLiteral(
                    "[%1]\r\nJobID=%2\r\nClientID=%3\r\nCurrentStatus=%4\r\nTimeCreated=10:00\r\n"
                    "TimeStarted=10:05\r\nTimeCompleted=\r\nJobsAhead=1\r\nDiscsAhead=2\r\n"
                    "DiscsRemaining=3\r\nGoodDiscs=4\r\nBadDiscs=5\r\n")
                    .arg(job.id, job.id.section('_', 1), job.client, job.status)
                    .toUtf8();
    }
    return text;
}

// Reads one column from top to bottom, so comparisons check the order of the rows as well as their
// texts.
QStringList Column(QTreeWidget* list, int column) {
    QStringList texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        texts << list->topLevelItem(row)->text(column);
    return texts;
}

QString Label(const QWidget* dialog, int id) { return res::WindowText(res::Control(dialog, id)); }

// A file that cannot be opened reads as empty, so a comparison with expected content fails without
// a separate check.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole file. It returns nothing because QVERIFY leaves the function with a plain
// return.
void WriteAll(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Setting the index from code does not send activated, which Qt keeps for a choice made by the
// user, so the signal is sent by hand.
void ChooseFilter(CStatusDlg& dialog, int index) {
    dialog.Filter()->setCurrentIndex(index);
    emit dialog.Filter()->activated(index);
}

// A door the reading threads wait at.
class Gate {
  public:
    // The condition is checked before sleeping and after each wake-up, so a thread that comes
    // after Open passes straight through and a spurious wake-up lets nobody by.
    void Wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }
    // The gate stays open for later readers too, until Close is called.
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Nobody waits for the gate to close, so there is no one to wake; threads already through are
    // not affected.
    void Close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_. The gate starts closed, so the first read hangs until the test opens it.
    bool open_ = false;
};

const QList<Job> kCurrent = {{"PC1_Alpha", "PC1", "Recording"}, {"PC2_Beta", "PC2", "Waiting"}};
// The lower-case pc1 is there for the My Jobs filter, which must not take it for PC1.
const QList<Job> kCompleted = {{"PC1_Gamma", "PC1", "Completed"}, {"pc1_Delta", "pc1", "Aborted"}};

}  // namespace

class StatusDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> root_;
    std::unique_ptr<ScriptedUi> ui_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<ScriptedNetwork> network_;
    // Holds plain pointers to the ui, clock and network above, so these must live as long as a
    // dialog that uses them. A test that needs another thread starter sets it here before it makes
    // the dialog.
    DialogServices services_;

    // Where the share path lands on disk: \\SRV\VarnixJobsNW\Status\QZSTATUS.TXT becomes
    // SRV/VarnixJobsNW/Status/QZSTATUS.TXT below the temporary root.
    QString StatusPath(const QString& machine) const {
        return root_->path() + "/" + machine + "/VarnixJobsNW/Status/QZSTATUS.TXT";
    }
    void WriteStatus(const QString& machine, const QByteArray& text) {
        const QString path = StatusPath(machine);
        // Succeeds as well when the folder is already there, so a test can write the same
        // machine's file repeatedly.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // Truncating matters when a shorter text replaces a longer one: old jobs left at the end
        // would still be parsed.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(text), text.size());
    }
    QString SettingsPath() const { return QString::fromStdString(services_.settingsPath); }

    // The fields are set before Create, because Create already starts a read and needs the server
    // and share for its path. The client ID PC1 is what the My Jobs filter compares with.
    std::unique_ptr<CStatusDlg> Open(const char* server = "\\\\SRV") {
        auto dialog = std::make_unique<CStatusDlg>(services_);
        SetField(dialog->Job().Server, server);
        SetField(dialog->Job().ShareFolder, "\\VarnixJobsNW\\");
        SetField(dialog->Job().ClientID, "PC1");
        dialog->Create();
        return dialog;
    }

  private slots:
    // Qt runs this before each test function and again for each data row, so files, messages and
    // settings do not carry over.
    void init() {
        root_ = std::make_unique<QTemporaryDir>();
        // Must be set before a dialog is opened, so that its share paths lead into the new
        // temporary directory.
        qputenv("VARNIX_NETWORK_ROOT", root_->path().toLocal8Bit());
        qputenv("VARNIX_COMPUTERNAME", "PC1");
        ui_ = std::make_unique<ScriptedUi>();
        clock_ = std::make_unique<TestClock>();
        network_ = std::make_unique<ScriptedNetwork>();
        // The order counts: tests pick from the server list by row, 0 for SRV, 1 for SRV2 and 2
        // for WS3.
        network_->machines = {"SRV", "SRV2", "WS3"};
        // WS3 is left out, which makes it a machine that can be picked but has no server.
        network_->servers = {"SRV", "SRV2"};
        // Clears what the previous test set, such as a starter that holds its tasks back.
        services_ = {};
        services_.ui = ui_.get();
        services_.clock = clock_.get();
        services_.network = network_.get();
        services_.settingsPath = root_->filePath("VarnixClient.ini").toStdString();
        // The read is done by the time Open or OnTimer returns, so tests can look at the list on
        // the next line.
        services_.startThread = RunAtOnce();
        WriteStatus("SRV", StatusText(kCurrent, kCompleted));
    }

    // Tab from the job list reaches the job's details and the server's state,
    // which a keyboard user reads by moving onto them.
    void tabReachesDetailsAndServerState() {
        auto dialog = Open();
        dialog->show();
        // Key presses go to the widget with the focus, and the focus needs a window that is really
        // on screen.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->List()->setFocus();
        QList<int> reached;
        // The bound ends the walk even if the focus does not come round to a control already seen.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const int id = res::ControlId(QApplication::focusWidget());
            // A control met twice means the Tab order has gone full circle.
            if (reached.contains(id)) break;
            reached << id;
        }
        for (int id : {CStatusDlg::kCurrentStatus, CStatusDlg::kDriveSpace,
                       CStatusDlg::kSystemStatus, CStatusDlg::kServerLine})
            QVERIFY2(reached.contains(id), qPrintable(QString::number(id)));
    }

    void opensWithServerJobsAndDetails() {
        auto dialog = Open();
        QCOMPARE(dialog->windowTitle(), QString("Status of Current Server..."));
        QCOMPARE(dialog->StatusFilePath(),
                 std::string("\\\\SRV\\VarnixJobsNW\\Status\\QZSTATUS.TXT"));
        // Texts are compared without their mnemonic marks, so a changed access key does not fail
        // the test.
        for (auto [id, text] : {std::pair{2, "Close"},
                                {1119, "Server Log..."},
                                {1046, "Abort"},
                                {1027, "Find Server..."},
                                {1136, "Drive Space:"},
                                {1144, "Discs Remaining"},
                                {1141, "Time Completed:"}})
            QCOMPARE(res::WithoutMnemonic(Label(dialog.get(), id)), QString(text));
        QCOMPARE(Label(dialog.get(), 1184), QString("\\\\SRV,  Test server"));
        QCOMPARE(Label(dialog.get(), 1029), QString("Busy"));
        QCOMPARE(Label(dialog.get(), 1057), QString("2048 MB"));

        QCOMPARE(dialog->Filter()->count(), 4);
        QCOMPARE(dialog->Filter()->itemText(3), QString("My Jobs"));
        QCOMPARE(dialog->Filter()->currentText(), QString("All Jobs"));

        QTreeWidget* list = dialog->List();
        QCOMPARE(list->headerItem()->text(0), QString("Job Name"));
        QCOMPARE(list->headerItem()->text(2), QString("Status"));
        // The expected width is a whole number of pixels, the division dropping the remainder.
        QCOMPARE(list->columnWidth(1), list->contentsRect().width() / 3);
        QCOMPARE(Column(list, 0), QStringList({"PC1_Alpha", "PC2_Beta", "PC1_Gamma", "pc1_Delta"}));
        QCOMPARE(Column(list, 1), QStringList({"PC1", "PC2", "PC1", "pc1"}));
        QCOMPARE(Column(list, 2), QStringList({"Recording", "Waiting", "Completed", "Aborted"}));
        // The first row is marked on opening without a click, which is why the details below are
        // those of Alpha.
        QCOMPARE(dialog->SelectionMark(), 0);

        QCOMPARE(Label(dialog.get(), 1033), QString("Job: Alpha, Client: PC1"));
        QCOMPARE(Label(dialog.get(), 1040), QString("Recording"));
        QCOMPARE(Label(dialog.get(), 1041), QString("10:00"));
        QCOMPARE(Label(dialog.get(), 1042), QString("10:05"));
        // A key that is present but empty shows as empty text, not as the Unknown used for a
        // missing one.
        QCOMPARE(Label(dialog.get(), 1044), QString(""));
        // The labels are read in the order of the file's keys, not of their numbers:
        // DiscsRemaining is in 1037 and GoodDiscs in 1036, so the values come out as 1 to 5.
        const QStringList numbers = {Label(dialog.get(), 1034), Label(dialog.get(), 1035),
                                     Label(dialog.get(), 1037), Label(dialog.get(), 1036),
                                     Label(dialog.get(), 1038)};
        QCOMPARE(numbers, QStringList({"1", "2", "3", "4", "5"}));
        QVERIFY(dialog->TimerRunning());
    }

    // Too big to read is said once, in the box and a message, not at every
    // tick; once the file reads again, a later fault is told anew.
    void statusFileTooBigIsToldOnce() {
        WriteStatus("SRV", StatusText(kCurrent, kCompleted));
        auto dialog = Open();
        QCOMPARE(dialog->List()->topLevelItemCount(), 4);
        QFile big(StatusPath("SRV"));
        // One byte over the limit is the smallest size that must be refused. The limit is
        // 268435456, hence the 268435457 bytes expected in the message.
        QVERIFY(big.resize(qint64(platform::kMaxProfileBytes) + 1));  // sparse
        dialog->OnTimer();
        QCOMPARE(Label(dialog.get(), 1029), QString("Status file too big to read"));
        // The rows of the last good read do not stay beside a state that says the file cannot be
        // read.
        QCOMPARE(dialog->List()->topLevelItemCount(), 0);
        QCOMPARE(ui_->Messages().size(), std::size_t(1));
        QVERIFY(ui_->LastText().find("268435457 bytes") != std::string::npos);
        // The fault is unchanged on these two ticks, so the count of messages must stay at one.
        dialog->OnTimer();
        dialog->OnTimer();
        QCOMPARE(ui_->Messages().size(), std::size_t(1));

        // A good read in between ends the fault; without it the next oversized file would count as
        // the same one and stay silent.
        WriteStatus("SRV", StatusText(kCurrent, kCompleted));
        dialog->OnTimer();
        QCOMPARE(Label(dialog.get(), 1029), QString("Busy"));
        QVERIFY(big.resize(qint64(platform::kMaxProfileBytes) + 1));
        dialog->OnTimer();
        // One message for each of the two faults, though four ticks met an oversized file.
        QCOMPARE(ui_->Messages().size(), std::size_t(2));
    }

    void serverLineAndEmptyServer_data() {
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("space");
        // A missing description becomes Unknown after the comma, while an empty one, in the next
        // row, drops the comma too. A missing DriveSpace counts as 0 MB.
        QTest::newRow("no SystemDesc")
            << QByteArray("SystemStatus=Idle\r\nDriveSpace=7\r\n") << "\\\\SRV,  Unknown"
            << "Idle"
            << "7 MB";
        QTest::newRow("empty SystemDesc")
            << QByteArray("SystemDesc=\r\nSystemStatus=Idle\r\n") << "\\\\SRV"
            << "Idle"
            << "0 MB";
        QTest::newRow("no System section") << QByteArray() << "\\\\SRV,  Unknown"
                                           << "Unknown"
                                           << "0 MB";
    }
    void serverLineAndEmptyServer() {
        QFETCH(QByteArray, system);
        QFETCH(QString, line);
        QFETCH(QString, state);
        QFETCH(QString, space);
        // An empty text stands for no System section at all, so the header is left out as well.
        WriteStatus("SRV", system.isEmpty() ? QByteArray("[JobList]\r\n")
                                            : "[System]\r\n" + system + "[JobList]\r\n");
        auto dialog = Open();
        QCOMPARE(Label(dialog.get(), 1184), line);
        QCOMPARE(Label(dialog.get(), 1029), state);
        QCOMPARE(Label(dialog.get(), 1057), space);
        QCOMPARE(dialog->List()->topLevelItemCount(), 0);
        // With no job in the list the details fall back to Unknown rather than staying blank.
        QCOMPARE(Label(dialog.get(), 1033), QString("Job: Unknown, Client: Unknown"));
    }

    void rowsKeptAcrossTicks() {
        auto dialog = Open();
        QTreeWidget* list = dialog->List();
        // Selecting a row fills the details straight away, with no tick in between.
        list->setCurrentItem(list->topLevelItem(1));  // PC2_Beta
        QCOMPARE(Label(dialog.get(), 1033), QString("Job: Beta, Client: PC2"));

        // Epsilon comes between two listed jobs, Gamma and Delta go, Beta moves on.
        WriteStatus("SRV", StatusText({{"PC1_Alpha", "PC1", "Recording"},
                                       {"PC3_Epsilon", "PC3", "Waiting"},
                                       {"PC2_Beta", "PC2", "Printing"}},
                                      {}));
        dialog->OnTimer();
        // The list does not follow the file's order. Gamma and Delta are removed, Alpha and Beta
        // keep their rows relative to each other, and the new Epsilon goes in at the top, although
        // the file has it between them.
        QCOMPARE(Column(list, 0), QStringList({"PC3_Epsilon", "PC1_Alpha", "PC2_Beta"}));
        QCOMPARE(Column(list, 2), QStringList({"Waiting", "Recording", "Printing"}));
        // The mark follows the job, not the row: Beta was in row 1 and is now in row 2, and its
        // details show the new state.
        QCOMPARE(dialog->SelectionMark(), 2);
        QCOMPARE(Label(dialog.get(), 1040), QString("Printing"));

        // The selected job goes: row 0 becomes the selection mark.
        WriteStatus("SRV", StatusText({{"PC1_Alpha", "PC1", "Done"}},
                                      {{"PC3_Epsilon", "PC3", "Completed"}}));
        dialog->OnTimer();
        // Epsilon went from the current to the completed list but is the same job, so it keeps row
        // 0; in file order Alpha would come first.
        QCOMPARE(Column(list, 0), QStringList({"PC3_Epsilon", "PC1_Alpha"}));
        QCOMPARE(dialog->SelectionMark(), 0);
        QCOMPARE(Label(dialog.get(), 1033), QString("Job: Epsilon, Client: PC3"));

        // A job listed without a section of its own.
        WriteStatus("SRV", "[JobList]\r\nJob0=PC9_Ghost\r\nJob1=PC1_Alpha\r\n");
        dialog->OnTimer();
        // Epsilon is gone, Ghost is new and goes to the top, and Alpha keeps its row. With no
        // sections to read, both jobs show an Unknown client.
        QCOMPARE(Column(list, 0), QStringList({"PC9_Ghost", "PC1_Alpha"}));
        QCOMPARE(Column(list, 1), QStringList({"Unknown", "Unknown"}));

        // The share gone: the list empties, the details keep what they showed.
        const QString before = Label(dialog.get(), 1033);
        QVERIFY(QFile::remove(StatusPath("SRV")));
        dialog->OnTimer();
        QCOMPARE(list->topLevelItemCount(), 0);
        QCOMPARE(Label(dialog.get(), 1033), before);
        // The state label carries the system's own reason, so a missing file can be told from
        // other failures.
        QCOMPARE(Label(dialog.get(), 1029),
                 QString("Cannot be reached (No such file or directory)"));
    }

    // A read that catches the server rewriting its file (empty or cut) would
    // empty the list: it is read again.
    void aTornFileIsReadAgain() {
        // Built without Open, since the reader must be set before Create starts the first read.
        auto dialog = std::make_unique<CStatusDlg>(services_);
        int reads = 0;
        dialog->SetStatusReader([&reads](const std::string& path) {
            // Read 1 is the opening, read 2 the tick that gets a file cut off inside a key, and
            // read 3 the repeat that gets the whole file.
            return ++reads == 2 ? StatusSnapshot::Parse("[System]\r\nSystemDe")
                                : ReadStatusSnapshot(path);
        });
        SetField(dialog->Job().Server, "\\\\SRV");
        SetField(dialog->Job().ShareFolder, "\\VarnixJobsNW\\");
        dialog->Create();
        const QStringList all = {"PC1_Alpha", "PC2_Beta", "PC1_Gamma", "pc1_Delta"};
        QCOMPARE(Column(dialog->List(), 0), all);
        // Forgets the sleeps of the opening, so the check below sees those of the tick alone.
        clock_->Clear();
        dialog->OnTimer();
        // Three reads for one opening and one tick: the torn result was not shown but read again
        // within the same tick.
        QCOMPARE(reads, 3);
        QCOMPARE(Column(dialog->List(), 0), all);
        QCOMPARE(Label(dialog.get(), 1029), QString("Busy"));
        // Exactly one pause of 100 lies between the torn read and its repeat.
        QCOMPARE(clock_->Sleeps(), std::vector<int>{100});
    }

    void filters_data() {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("All Jobs") << 0 << ""
                                  << QStringList{"PC1_Alpha", "PC2_Beta", "PC1_Gamma", "pc1_Delta"};
        QTest::newRow("Current Jobs") << 1 << "" << QStringList{"PC1_Alpha", "PC2_Beta"};
        QTest::newRow("Completed Jobs") << 2 << "" << QStringList{"PC1_Gamma", "pc1_Delta"};
        // The client ID must match exactly: pc1 is not PC1.
        QTest::newRow("My Jobs") << 3 << "" << QStringList{"PC1_Alpha", "PC1_Gamma"};
        // Text that is none of the box's entries matches no job, so the list ends up empty rather
        // than showing all jobs.
        QTest::newRow("typed text") << 0 << "Bogus" << QStringList{};
    }
    void filters() {
        QFETCH(int, filter);
        QFETCH(QString, typed);
        QFETCH(QStringList, rows);
        auto dialog = Open();
        if (typed.isEmpty()) {
            // A chosen entry takes effect at once, so no tick is needed on this path.
            ChooseFilter(*dialog, filter);
        } else {
            dialog->Filter()->lineEdit()->setText(typed);
            // Typed text has no index, even though All Jobs was selected before it.
            QCOMPARE(dialog->SelectedFilter(), -1);
            QCOMPARE(dialog->List()->topLevelItemCount(), 4);  // until the next refresh
            dialog->OnTimer();
        }
        QCOMPARE(Column(dialog->List(), 0), rows);
        // When rows remain, the first one is marked and its details shown. The expected text is
        // cut from the row's name: PC1_Gamma gives Job: Gamma, Client: PC1.
        if (!rows.isEmpty()) {
            QCOMPARE(dialog->SelectionMark(), 0);
            QCOMPARE(Label(dialog.get(), 1033),
                     QStringLiteral("Job: %1, Client: %2")
                         .arg(rows[0].section('_', 1), rows[0].section('_', 0, 0)));
        }
    }

    void abortWithAndWithoutSelection() {
        const QString message = root_->path() + "/SRV/VarnixJobsNW/PC2_Beta.qzm";
        auto dialog = Open();
        // Opening marks the first row, so the selection has to be cleared to reach the case
        // without one. Abort then neither asks nor writes.
        dialog->List()->clearSelection();
        res::ControlAs<QPushButton>(dialog.get(), 1046)->click();
        QVERIFY(QDir(root_->path() + "/SRV/VarnixJobsNW").entryList({"*.qzm"}).isEmpty());
        QVERIFY(ui_->Messages().empty());

        // Another computer's job: asked by name, client and state; No keeps it.
        dialog->List()->topLevelItem(1)->setSelected(true);
        // Queued before the click, because the question is asked and answered while the click is
        // being handled.
        ui_->QueueAnswer(platform::Answer::No);
        res::ControlAs<QPushButton>(dialog.get(), 1046)->click();
        QCOMPARE(ui_->Messages().size(), std::size_t(1));
        QCOMPARE(ui_->LastText(), std::string("Abort PC2_Beta, sent by PC2, Waiting?"));
        QCOMPARE(ui_->Messages().back().buttons, platform::Buttons::YesNo);
        QVERIFY(QDir(root_->path() + "/SRV/VarnixJobsNW").entryList({"*.qzm"}).isEmpty());

        ui_->QueueAnswer(platform::Answer::Yes);
        res::ControlAs<QPushButton>(dialog.get(), 1046)->click();
        // The message file is named after the job, but the ClientID inside is this computer's,
        // PC1, not that of PC2 which sent the job.
        QCOMPARE(ReadAll(message), QByteArray("Message=Abort\r\nClientID=PC1\r\n"));
        QCOMPARE(ui_->Messages().size(), std::size_t(2));

        // Still waiting in the share: the second abort is refused.
        ui_->QueueAnswer(platform::Answer::Yes);
        // The first message file is still in the share, as nothing here takes it away, and that is
        // how the job is known to be aborting already. The question comes first, so the refusal is
        // the last text.
        res::ControlAs<QPushButton>(dialog.get(), 1046)->click();
        QCOMPARE(ui_->LastText(),
                 std::string("This job is already in the process of being aborted."));
    }

    void serverLogReportsAViewerThatFails_data() {
        QTest::addColumn<QByteArray>("script");  // empty: no viewer at all
        QTest::addColumn<QString>("reason");     // empty: no message
        QTest::addColumn<bool>("late");          // fails only after the watch
        QTest::newRow("does not start")
            << QByteArray() << QStringLiteral("could not be started (No such file or directory)")
            << false;
        QTest::newRow("starts and fails")
            << QByteArray("exit 1") << QStringLiteral("ended with status 1") << false;
        // As xdg-open that looks for a handler for longer than the watch; it
        // gives up once the test has seen the click come back.
        QTest::newRow("fails late")
            << QByteArray("while [ ! -e \"$0.go\" ]; do sleep 0.05; done; exit 3")
            << QStringLiteral("ended with status 3") << true;
        QTest::newRow("shows the log") << QByteArray("exit 0") << QString() << false;
    }

    void serverLogReportsAViewerThatFails() {
        QFETCH(QByteArray, script);
        QFETCH(QString, reason);
        QFETCH(bool, late);
        const QString viewer = root_->filePath("viewer");
        // For the empty script no file is made, so starting the viewer fails because the program
        // is not there.
        if (!script.isEmpty()) {
            QFile file(viewer);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n" + script + "\n");
            // Closed before it is run: the text must be on disk, and Linux refuses to execute a
            // file that is still open for writing.
            file.close();
            QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner));
        }
        const QString log = root_->filePath("SRV/VarnixJobsNW/Log/QZLog.txt");
        QVERIFY(QDir().mkpath(QFileInfo(log).path()));
        WriteAll(log, "04:10 Job0 recorded\r\n");
        const QString copy = root_->filePath("saved.txt");
        // The first answer accepts the offer to save a copy, and the file name answers the
        // question that follows. In the row where the viewer succeeds, neither is used.
        ui_->QueueAnswer(platform::Answer::Yes);
        ui_->QueueFile(copy.toStdString());

        qputenv("VARNIX_VIEWER", viewer.toLocal8Bit());
        auto dialog = Open();
        res::ControlAs<QPushButton>(dialog.get(), 1119)->click();
        // Unset once the click is over, so this viewer does not leak into later tests.
        qunsetenv("VARNIX_VIEWER");
        if (reason.isEmpty()) {
            QVERIFY(ui_->Messages().empty());
            return;
        }
        if (late) {
            // The click came back while the viewer was still running, so there is nothing to
            // report yet; the .go file then lets it fail.
            QVERIFY(ui_->Messages().empty());
            WriteAll(viewer + ".go", "");
            // Waiting this way keeps handling events, which a report that comes after the click
            // needs. The limit of 20 seconds is for slow machines; the wait ends as soon as the
            // message is there.
            QTRY_COMPARE_WITH_TIMEOUT(ui_->Messages().size(), std::size_t(1), 20000);
        }
        QCOMPARE(ui_->Messages().size(), std::size_t(1));
        // The program and the log are named, and a copy is offered.
        const QString text = QString::fromStdString(ui_->LastText());
        QVERIFY2(text.startsWith(QStringLiteral("The server log %1 could not be shown: the "
                                                "program %2 ")
                                     .arg(log, viewer)),
                 qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Save a copy of the log")), qPrintable(text));
        QCOMPARE(ui_->Messages()[0].caption, std::string("Error"));
        QCOMPARE(ui_->Messages()[0].buttons, platform::Buttons::YesNo);
        // The saved copy must hold the log's bytes unchanged, line ending included.
        QCOMPARE(ReadAll(copy), QByteArray("04:10 Job0 recorded\r\n"));
    }

    void browseToAMachineWithoutTheServer() {
        // Holds a section and a key that have nothing to do with the server, so a rewrite that
        // loses or reorders anything shows up in the comparison below.
        const QByteArray settings =
            "[OPTIONS]\r\nDVD=FALSE\r\n[SHARED_FOLDER]\r\nComputer=\\\\SRV\r\n";
        {
            QFile file(SettingsPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(settings);
        }
        auto dialog = Open();
        // Made before the click, which stays inside the server list until a row has been chosen.
        auto answer = SelectInServerList(2);  // WS3
        res::ControlAs<QPushButton>(dialog.get(), 1050)->click();
        QVERIFY(answer->Answered());
        QCOMPARE(ui_->Messages().size(), std::size_t(1));
        QCOMPARE(ui_->Messages()[0].caption, std::string("Not a Varnix Server"));
        QCOMPARE(ui_->LastText(),
                 std::string("\\\\WS3 does not have the Varnix Server installed.\n\nIf this is the "
                             "desired server please install and run Varnix Server on this machine "
                             "and then attempt to retry."));
        // A refused machine leaves no trace: the job's server, the settings file and the rows are
        // those from before the click.
        QCOMPARE(GetField(dialog->Job().Server), std::string("\\\\SRV"));
        QCOMPARE(ReadAll(SettingsPath()), settings);
        QCOMPARE(dialog->List()->topLevelItemCount(), 4);
    }

    void serverChangesAreStoredAtOnce_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("server");
        QTest::newRow("Browse...") << 1050 << 1 << "\\\\SRV2";
        QTest::newRow("Find Server...") << 1027 << 1 << "\\\\SRV2";
        // Row -1 closes the list with nothing chosen, which stores the word Unknown as the server.
        QTest::newRow("Find Server... without a row") << 1027 << -1 << "Unknown";
    }
    void serverChangesAreStoredAtOnce() {
        QFETCH(int, button);
        QFETCH(int, row);
        QFETCH(QString, server);
        // Written before the click, since the new server's file is read as soon as it is chosen.
        WriteStatus("SRV2", StatusText({{"PC7_Zeta", "PC7", "Waiting"}}, {},
                                       "SystemDesc=Second\r\nSystemStatus=Idle\r\n"));
        auto dialog = Open();
        auto answer = SelectInServerList(row);
        res::ControlAs<QPushButton>(dialog.get(), button)->click();
        QVERIFY(answer->Answered());
        QCOMPARE(QString::fromStdString(GetField(dialog->Job().Server)), server);
        // There was no settings file before, so its whole content is what the change wrote. It is
        // checked with the dialog still open: storing does not wait for Close.
        QCOMPARE(ReadAll(SettingsPath()),
                 ("[SHARED_FOLDER]\r\nComputer=" + server + "\r\n").toUtf8());
        QCOMPARE(QString::fromStdString(dialog->StatusFilePath()),
                 server + "\\VarnixJobsNW\\Status\\QZSTATUS.TXT");
        // Unknown is not treated as a server that failed: the state reads Unknown instead of a
        // text saying that it cannot be reached.
        if (server == "Unknown") {
            QCOMPARE(Label(dialog.get(), 1029), QString("Unknown"));
            QCOMPARE(dialog->List()->topLevelItemCount(), 0);
        } else {
            QCOMPARE(Label(dialog.get(), 1184), QString("\\\\SRV2,  Second"));
            QCOMPARE(Column(dialog->List(), 0), QStringList({"PC7_Zeta"}));
            QCOMPARE(Label(dialog.get(), 1033), QString("Job: Zeta, Client: PC7"));
        }
    }

    // A long failure text, cut to fit its label, is its tip whole; a short one
    // keeps the box's (none). A long status cut in the list is the cell's tip.
    void longTextsCanBeReadWhole() {
        // As long as the status file's field allows.
        const QString failure =
            "Failed: the recorder in drive 2 reported a medium error at sector 183442 while "
            "writing track 1";
        WriteStatus("SRV",
                    StatusText({{"PC1_Alpha", "PC1", failure}, {"PC1_Beta", "PC1", "Ok"}}, {}));
        auto dialog = Open();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QWidget* status = res::Control(dialog.get(), CStatusDlg::kCurrentStatus);
        QCOMPARE(Label(dialog.get(), CStatusDlg::kCurrentStatus), failure);
        // The marker tells a place with no tip from one whose tip is an empty text.
        const auto tipAt = [&](QPoint pos) {
            return res::ToolTipTextAt(dialog.get(), pos).value_or("(none)");
        };
        // Shown whole (its label grows into the room beside it), else whole as its tip.
        auto* label = qobject_cast<QLabel*>(status);
        QVERIFY(label);
        // The label wraps, so its text is cut when it needs more height than the label has at its
        // width. That depends on the font, and where the text fits there is no tip to check.
        if (label->heightForWidth(label->width()) > label->height())
            QCOMPARE(tipAt(status->geometry().center()), failure);

        QTreeWidget* list = dialog->List();
        const QRect cell = list->visualRect(list->model()->index(0, 2));
        // The cell's rectangle is in the coordinates of the list's viewport, while the tip is
        // looked up by a position in the dialog.
        const QPoint inCell = list->viewport()->mapTo(dialog.get(), cell.center());
        QCOMPARE(tipAt(inCell), failure);

        // The label now holds a short text, and the tip of the long one must go with it.
        dialog->List()->setCurrentItem(dialog->List()->topLevelItem(1));
        QCOMPARE(Label(dialog.get(), CStatusDlg::kCurrentStatus), QString("Ok"));
        QCOMPARE(tipAt(status->geometry().center()), QString("(none)"));
        const QPoint shortCell = list->viewport()->mapTo(
            dialog.get(), list->visualRect(list->model()->index(1, 2)).center());
        // A cell that fits has no tip of its own, so the tip of the whole list shows through.
        QCOMPARE(tipAt(shortCell), QString("Jobs that reside on the current server."));
    }

    // Whether a text is cut is decided anew when its label's room changes, also
    // on ticks that bring the same text.
    void aTextThatFitsOnceGrownLosesItsTip() {
        // Seventy wide letters are more than the server line can show at its opening size.
        const QByteArray description(70, 'w');
        WriteStatus("SRV", StatusText(kCurrent, {},
                                      "SystemDesc=" + description +
                                          "\r\nSystemStatus=Busy\r\nDriveSpace=2048\r\n"));
        auto dialog = Open();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QWidget* line = res::Control(dialog.get(), CStatusDlg::kServerLine);
        const QString whole = "\\\\SRV,  " + QString::fromLatin1(description);
        QCOMPARE(Label(dialog.get(), CStatusDlg::kServerLine), whole);
        // The centre is worked out at each call, because resizing moves it.
        const auto tip = [&] {
            return res::ToolTipTextAt(dialog.get(), line->geometry().center()).value_or("(none)");
        };
        QCOMPARE(tip(), whole);

        dialog->resize(dialog->size() + QSize(1200, 0));
        QApplication::processEvents();
        // The file has not changed, so this tick brings the same text. A dialog that looked at the
        // fit only when the text changed would keep the old tip.
        dialog->OnTimer();
        QCOMPARE(tip(), QString("(none)"));
        // Back at the smallest size the text is cut again, so the tip must return as well.
        dialog->resize(dialog->minimumSize());
        QApplication::processEvents();
        dialog->OnTimer();
        QCOMPARE(tip(), whole);
    }

    // Maximized or dragged larger, the job list takes the room, its columns
    // their shares; never smaller than the template.
    void growsWithItsWindow() {
        WriteStatus("SRV", StatusText({{"PC1_Alpha", "PC1", "Ok"}}, {}));
        auto dialog = Open();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QSize base = dialog->size();
        QCOMPARE(dialog->minimumSize(), base);
        QVERIFY(dialog->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QTreeWidget* list = dialog->List();
        QWidget* abort = res::Control(dialog.get(), CStatusDlg::kAbortButton);
        QWidget* close = res::Control(dialog.get(), CStatusDlg::kCloseButton);
        QWidget* jobsAhead = res::Control(dialog.get(), CStatusDlg::kJobsAhead);
        // Taken before resizing, since everything below is measured against these positions.
        const QRect listBefore = list->geometry(), abortBefore = abort->geometry(),
                    closeBefore = close->geometry(), aheadBefore = jobsAhead->geometry();
        const int firstColumn = list->columnWidth(0);

        // Width and height grow by different amounts, so a control that follows the wrong
        // direction is caught.
        const QSize growth(200, 300);
        dialog->resize(base + growth);
        QApplication::processEvents();
        // The list takes all of the growth. Abort moves right by the full 200, Close by half of
        // it, 100, and down by 300, and the job details move by 200 and 300.
        QCOMPARE(list->size(), listBefore.size() + growth);
        QCOMPARE(abort->geometry(), abortBefore.translated(growth.width(), 0));
        QCOMPARE(close->geometry(), closeBefore.translated(growth.width() / 2, growth.height()));
        QCOMPARE(jobsAhead->geometry(), aheadBefore.translated(growth.width(), growth.height()));
        QVERIFY(list->columnWidth(0) > firstColumn);
        // Goes through the controls not checked one by one: none may end up outside the enlarged
        // window.
        for (QWidget* control : res::ControlsInCreationOrder(dialog.get()))
            QVERIFY2(dialog->rect().contains(control->geometry()),
                     qPrintable(control->objectName()));

        dialog->resize(base);
        QApplication::processEvents();
        // Shrinking must undo growing exactly, or positions would drift with each change of size.
        QCOMPARE(list->geometry(), listBefore);
        QCOMPARE(close->geometry(), closeBefore);
        // Dragged out and back a few pixels at a time, the columns come back.
        for (int step = 1; step <= 60; ++step) dialog->resize(base + QSize(step * 7, 0));
        // The width goes up to 420 pixels more and back in steps of 7. If each step started from
        // the rounded widths of the one before, small errors would add up over 120 steps.
        for (int step = 59; step >= 0; --step) dialog->resize(base + QSize(step * 7, 0));
        QApplication::processEvents();
        // One pixel of rounding is allowed.
        QVERIFY2(qAbs(list->columnWidth(0) - firstColumn) <= 1,
                 qPrintable(QString::number(list->columnWidth(0))));
    }

    void toolTips_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<QString>("tip");
        QTest::newRow("Close") << 2 << "Closes the dialog without setting any options.";
        QTest::newRow("Find Server...")
            << 1027 << "Allows the user to find all servers and to change the current server.";
        QTest::newRow("Abort") << 1046
                               << "Aborts the job selected in the \"Recent Jobs\" list box, if the "
                                  "job is still active.";
        QTest::newRow("job list") << 1060 << "Jobs that reside on the current server.";
        QTest::newRow("filter box") << 1186 << "Chooses which of the server's jobs the list shows.";
        // An empty text here and in the next two rows means that the control is expected to show
        // no tip.
        QTest::newRow("Browse... in the server box") << 1050 << "";
        QTest::newRow("a detail") << 1040 << "";
        QTest::newRow("Server Log...") << 1119 << "";
    }
    void toolTips() {
        QFETCH(int, control);
        QFETCH(QString, tip);
        auto dialog = Open();
        dialog->show();
        QWidget* widget = res::Control(dialog.get(), control);
        const std::optional<QString> shown =
            res::ToolTipTextAt(dialog.get(), widget->geometry().center());
        // A missing tip is turned into an empty text, so the rows without a tip need no separate
        // check.
        QCOMPARE(shown.value_or(QString()), tip);
    }

    void closingStopsTheTimer_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Close") << "button";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close box") << "box";
    }
    void closingStopsTheTimer() {
        QFETCH(QString, how);
        auto dialog = Open();
        dialog->show();
        if (how == "button") {
            // Each way out takes its own path through Qt: a button click, a key press and a close
            // event. All three must end with the timer stopped, or a hidden dialog would go on
            // reading the share.
            res::ControlAs<QPushButton>(dialog.get(), 2)->click();
        } else if (how == "escape") {
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        } else {
            dialog->close();
        }
        QVERIFY(!dialog->isVisible());
        QVERIFY(!dialog->TimerRunning());
    }

    // ---- The read off the window's thread ----

    void aTickDuringAReadStartsNoSecondRead() {
        // Keeps the reads in a queue until the test runs them. The starter has to be in place
        // before Open, which hands over the first read.
        HeldTasks reads;
        services_.startThread = reads.Starter();
        auto dialog = Open();
        QCOMPARE(dialog->ReadsStarted(), 1);
        QVERIFY(dialog->ReadPending());
        // The dialog is open and usable although its first read has not run.
        QCOMPARE(dialog->List()->topLevelItemCount(), 0);

        dialog->OnTimer();
        // The filter is changed while the read is pending; it is applied when that read's result
        // arrives, not by a read of its own.
        ChooseFilter(*dialog, 1);
        QCOMPARE(dialog->ReadsStarted(), 1);
        QCOMPARE(reads.tasks.size(), std::size_t(1));

        reads.RunNext();
        // The result is handed back through the event loop, so it is not in the list as soon as
        // RunNext returns.
        QVERIFY(WaitUntil([&] { return !dialog->ReadPending(); }));
        // The one read served the opening and the filter chosen meanwhile.
        QCOMPARE(Column(dialog->List(), 0), QStringList({"PC1_Alpha", "PC2_Beta"}));
        QCOMPARE(Label(dialog.get(), 1029), QString("Busy"));

        // With nothing pending any more, a tick reads again; a pending flag left set would stop
        // all later refreshes.
        dialog->OnTimer();
        QCOMPARE(dialog->ReadsStarted(), 2);
    }

    void aReadOfTheOldServerIsDropped() {
        HeldTasks reads;
        services_.startThread = reads.Starter();
        WriteStatus("SRV2", StatusText({{"PC7_Zeta", "PC7", "Waiting"}}, {}));
        auto dialog = Open();
        auto answer = SelectInServerList(1);
        res::ControlAs<QPushButton>(dialog.get(), 1050)->click();
        QVERIFY(answer->Answered());
        // The new server is read at once, whatever the old read does.
        QCOMPARE(reads.tasks.size(), std::size_t(2));
        // The read of SRV was queued first, so it is at the front. It is set aside to finish after
        // the read of SRV2, the order in which an outdated result could overwrite a newer one.
        std::function<void()> oldRead = std::move(reads.tasks.front());
        reads.tasks.pop_front();
        reads.RunNext();
        QVERIFY(WaitUntil([&] { return !dialog->ReadPending(); }));
        QCOMPARE(Column(dialog->List(), 0), QStringList({"PC7_Zeta"}));

        std::thread(oldRead).join();
        // Gives a result posted by the old read time to arrive; without the wait the comparison
        // could pass before it came.
        QTest::qWait(20);
        QCOMPARE(Column(dialog->List(), 0), QStringList({"PC7_Zeta"}));
    }

    void aHungReadNeitherBlocksNorHoldsTheDialog() {
        // Real threads, and a read that waits until the test lets it go on.
        services_.startThread = {};
        // Shared with the reader, because a hanging read outlives the dialog and still needs the
        // gate's lock when it wakes.
        auto gate = std::make_shared<Gate>();
        auto dialog = std::make_unique<CStatusDlg>(services_);
        // Set before the dialog is shown, so the first read already waits at the gate.
        dialog->SetStatusReader([gate](const std::string& path) {
            gate->Wait();
            return ReadStatusSnapshot(path);
        });
        SetField(dialog->Job().Server, "\\\\SRV");
        // Returns although the read hangs, and without a call to Create: showing the dialog is
        // enough to start reading.
        dialog->show();
        QVERIFY(dialog->ReadPending());
        dialog->OnTimer();
        // The tick above found the first read still hanging and did not start another thread
        // beside it.
        QCOMPARE(dialog->ReadsStarted(), 1);
        gate->Open();
        QVERIFY(WaitUntil([&] { return !dialog->ReadPending(); }));
        QCOMPARE(Column(dialog->List(), 0),
                 QStringList({"PC1_Alpha", "PC2_Beta", "PC1_Gamma", "pc1_Delta"}));

        // Closed and gone while its read hangs; the read ends later into nothing.
        gate->Close();
        // The gate is closed again, so this tick's read is the one that hangs while the dialog
        // goes away.
        dialog->OnTimer();
        QVERIFY(dialog->ReadPending());
        dialog->close();
        // Must return at once: a destructor that waited for the read would block here, since the
        // gate opens only afterwards.
        dialog.reset();
        gate->Open();
        // Lets the read finish and its result come in while the test is still running, so that
        // anything it did to the destroyed dialog would happen here.
        QTest::qWait(50);
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the test class is declared in a source file rather than in a header.
QTEST_MAIN(StatusDialogTest)
#include "dialogs_status_test.moc"
