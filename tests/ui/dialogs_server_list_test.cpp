// The server list in both modes, the search window, and the two procedures
// that choose a server, on a scripted network.

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <memory>

#include "dialogs/search_dlg.h"
#include "dialogs/server_list_dlg.h"
#include "helpers/modal_answer.h"
#include "helpers/scripted_ui.h"
#include "helpers/server_list_answer.h"
#include "helpers/test_clock.h"
#include "platform/profile.h"
#include "res/dialog_builder.h"
#include "res/strings.h"
#include "scripted_network.h"

using namespace varnix;
using namespace varnix::testing;

namespace {

// The row has to exist, since topLevelItem() gives null for one that does not; the caller checks
// the number of rows first.
QStringList Row(QTreeWidget* list, int row) {
    QStringList texts;
    QTreeWidgetItem* item = list->topLevelItem(row);
    for (int column = 0; column < list->columnCount(); ++column) texts << item->text(column);
    return texts;
}

QStringList Headers(QTreeWidget* list) {
    QStringList texts;
    for (int column = 0; column < list->columnCount(); ++column) {
        texts << list->headerItem()->text(column);
    }
    return texts;
}

// Making an item current also selects it, as a click on the row would; OnSelect() then finds a
// chosen row.
void SelectRow(CServerListDlg& dialog, int row) {
    dialog.List()->setCurrentItem(dialog.List()->topLevelItem(row));
}

// Probes that wait (up to two seconds) until the test lets them answer.
class HeldNetwork : public ScriptedNetwork {
  public:
    // Both flags are atomic because the probe may run on another thread than the test code that
    // reads and sets them.
    std::atomic<bool> probing{false};  // a probe is waiting now
    std::atomic<bool> released{false};
    platform::ProbeResult Probe(const std::string& machine, const std::string& share) override {
        probing = true;
        // Waits 200 times 10 ms at most. If the search blocks the window thread, nobody can set
        // released, and the limit turns what would be a hang into a failed check. Once set, the
        // flag stays set, so later probes do not wait.
        for (int i = 0; i < 200 && !released; ++i) QThread::msleep(10);
        probing = false;
        return ScriptedNetwork::Probe(machine, share);
    }
};

}  // namespace

class ServerDialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> root_;
    std::unique_ptr<ScriptedUi> ui_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<ScriptedNetwork> network_;
    DialogServices services_;

  private slots:
    void init() {
        root_ = std::make_unique<QTemporaryDir>();
        qputenv("VARNIX_NETWORK_ROOT", root_->path().toLocal8Bit());
        ui_ = std::make_unique<ScriptedUi>();
        clock_ = std::make_unique<TestClock>();
        network_ = std::make_unique<ScriptedNetwork>();
        // The same row number means different machines in the two modes: row 1 is WS2 in the plain
        // list, but SRV3 in a search, which leaves out WS2 because it lacks the server.
        network_->machines = {"SRV1", "WS2", "SRV3"};
        network_->servers = {"SRV1", "SRV3"};
        QVERIFY(WriteStatusFile(root_->path(), "SRV1", "Idle", 2048));
        services_ = {};
        services_.ui = ui_.get();
        services_.clock = clock_.get();
        services_.network = network_.get();
        // Only the path is set; the file itself is not created. Settings read from it give their
        // fallback values until a test writes one.
        services_.settingsPath = root_->filePath("VarnixClient.ini").toStdString();
        services_.startThread = RunAtOnce();
    }

    void searchListsServersWithStatusAndSpace() {
        CServerListDlg dialog(services_);
        // The mode has to be set before Create(), which fills the list: 1 probes each machine and
        // keeps the servers, 0 lists every machine as it is.
        dialog.ProbeServers = 1;
        QVERIFY(dialog.Create());

        QCOMPARE(dialog.windowTitle(), QString("Select a Server..."));
        QCOMPARE(res::WithoutMnemonic(res::WindowText(res::Control(&dialog, 1148))),
                 QString("Varnix Servers Available..."));
        QCOMPARE(res::WithoutMnemonic(res::WindowText(res::Control(&dialog, 1026))),
                 QString("Select"));
        QCOMPARE(res::WithoutMnemonic(res::WindowText(res::Control(&dialog, 2))),
                 QString("Cancel"));

        QTreeWidget* list = dialog.List();
        QCOMPARE(Headers(list), QStringList({"Server", "Status", "Drive Space"}));
        // Integer division, so up to two pixels can remain at the right edge.
        const int third = list->contentsRect().width() / 3;
        for (int column = 0; column < 3; ++column) QCOMPARE(list->columnWidth(column), third);
        QVERIFY(!list->header()->sectionsClickable());
        // WS2 does not offer the share; SRV3 does but has no status file yet.
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(Row(list, 0), QStringList({"\\\\SRV1", "Idle", "2048"}));
        QCOMPARE(Row(list, 1), QStringList({"\\\\SRV3", "Unknown", "0"}));
        // An item's alignment holds horizontal and vertical bits together; the mask keeps the
        // vertical part out of the comparison.
        QCOMPARE(list->topLevelItem(0)->textAlignment(1) & Qt::AlignHCenter, int(Qt::AlignHCenter));
        QVERIFY(ui_->Messages().empty());
    }

    void searchSelectGivesTheTableEntry() {
        CServerListDlg dialog(services_);
        dialog.ProbeServers = 1;
        dialog.Create();
        // Row 1 is the second server found, not the second machine on the network, so this fails
        // if the row were used as an index into the machines.
        SelectRow(dialog, 1);
        res::ControlAs<QPushButton>(&dialog, 1026)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Result(), std::string("\\\\SRV3"));
    }

    void selectWithoutRowGivesUnknown_data() {
        QTest::addColumn<int>("probe");
        QTest::newRow("search") << 1;
        QTest::newRow("plain list") << 0;
    }
    void selectWithoutRowGivesUnknown() {
        QFETCH(int, probe);
        CServerListDlg dialog(services_);
        dialog.ProbeServers = probe;
        dialog.Create();
        // The list opens with its first row chosen, so the choice has to be taken away first.
        dialog.List()->clearSelection();
        // Called directly because the "Select" button is off without a chosen row, so a click on
        // it would do nothing.
        dialog.OnSelect();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The dialog counts as accepted even so; a caller tells this case from a real choice only
        // by the text "Unknown".
        QCOMPARE(dialog.Result(), std::string("Unknown"));
    }

    // Opened, the list has its first row chosen: Enter takes it. Without a row
    // chosen "Select" is off, so Enter cannot store "Unknown".
    void enterTakesTheFirstRow_data() {
        QTest::addColumn<int>("probe");
        QTest::addColumn<QString>("first");
        QTest::newRow("search") << 1 << "\\\\SRV1";
        QTest::newRow("plain list") << 0 << "\\\\SRV1";
    }
    void enterTakesTheFirstRow() {
        QFETCH(int, probe);
        QFETCH(QString, first);
        // With a single machine that is also a server, both modes have the same first row.
        network_->machines = {"SRV1"};
        CServerListDlg dialog(services_);
        dialog.ProbeServers = probe;
        dialog.show();
        // The key goes to a window that is really shown, so the default button is reached the way
        // a user reaches it.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The note exists only for an empty list.
        QVERIFY(!dialog.EmptyNote());
        QTest::keyClick(&dialog, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(QString::fromStdString(dialog.Result()), first);

        CServerListDlg again(services_);
        again.ProbeServers = probe;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        // The button has to follow the selection both ways: off when it is cleared, on again when
        // a row is chosen, without the dialog being opened anew.
        again.List()->clearSelection();
        QVERIFY(!res::Control(&again, 1026)->isEnabled());
        again.List()->setCurrentItem(again.List()->topLevelItem(0));
        QVERIFY(res::Control(&again, 1026)->isEnabled());
        again.List()->clearSelection();
        QTest::keyClick(&again, Qt::Key_Return);
        // With the button off, Enter finds nothing to press and the dialog is not accepted.
        QVERIFY(again.result() != QDialog::Accepted);
    }

    // An empty list says where machines and servers were looked for.
    void emptyListSaysWhereItLooked_data() {
        QTest::addColumn<int>("probe");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("text");
        // ROOT stands in for the temporary directory. The rows are made before init() creates the
        // directory for them, so the real path is only put in by the test itself.
        QTest::newRow("search") << 1 << "ROOT"
                                << "No Varnix server was found in the network root ROOT: each "
                                   "server's share is a folder ROOT/NAME/VarnixJobsNW.";
        QTest::newRow("plain list") << 0 << "ROOT"
                                    << "No machine was found in the network root ROOT.";
        QTest::newRow("SMB search")
            << 1 << "smb://"
            << "No Varnix server was found among the SMB machines named in $VARNIX_SMB_SERVERS "
               "(SmbServers in the settings file) and those Avahi announces on the network.";
    }
    void emptyListSaysWhereItLooked() {
        QFETCH(int, probe);
        QFETCH(QString, root);
        QFETCH(QString, text);
        const QString rootPath = root == "ROOT" ? root_->path() : root;
        qputenv("VARNIX_NETWORK_ROOT", rootPath.toLocal8Bit());
        network_->machines.clear();
        CServerListDlg dialog(services_);
        dialog.ProbeServers = probe;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The note was written when the dialog was built, so the variable can go back to the
        // test's directory before the checks, any of which may return early.
        qputenv("VARNIX_NETWORK_ROOT", root_->path().toLocal8Bit());
        QCOMPARE(dialog.List()->topLevelItemCount(), 0);
        QVERIFY(dialog.EmptyNote());
        // Replaces every ROOT in the expected text, which for the search row is two places.
        QCOMPARE(dialog.EmptyNote()->text(), QString(text).replace("ROOT", rootPath));
        QVERIFY(dialog.EmptyNote()->isVisible());
        // The note is a child of the viewport, so it lies in the area where the rows would be and
        // leaves the header free.
        QCOMPARE(dialog.EmptyNote()->parentWidget(), dialog.List()->viewport());
        QVERIFY(!res::Control(&dialog, 1026)->isEnabled());
    }

    void cancelEscapeAndCloseGiveUnknown_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close box") << "close";
    }
    void cancelEscapeAndCloseGiveUnknown() {
        QFETCH(QString, how);
        CServerListDlg dialog(services_);
        dialog.ProbeServers = 1;
        dialog.show();
        // A row is chosen first, so the "Unknown" below comes from giving up and not from having
        // nothing selected.
        SelectRow(dialog, 0);
        if (how == "cancel") {
            res::ControlAs<QPushButton>(&dialog, 2)->click();
        } else if (how == "escape") {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            dialog.close();
        }
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.Result(), std::string("Unknown"));
    }

    void searchListsTheFirst32Servers() {
        network_->machines.clear();
        network_->servers.clear();
        // Numbering from 100 keeps all names at three digits, so the order in which they were
        // added is also their alphabetical order.
        for (int i = 0; i < 40; ++i) {
            const std::string name = "SRV" + std::to_string(100 + i);
            network_->machines.push_back(name);
            network_->servers.insert(name);
        }
        CServerListDlg dialog(services_);
        dialog.ProbeServers = 1;
        dialog.Create();
        QCOMPARE(dialog.List()->topLevelItemCount(), 32);
        // The table stops at 32 entries. The last, row 31, is 100 + 31, so the first 32 machines
        // are kept and the eight after them are left out.
        QCOMPARE(dialog.List()->topLevelItem(31)->text(0), QString("\\\\SRV131"));
        QVERIFY(dialog.ServerTable().full);
    }

    void searchGrantsEachMachineTheRetriesOfTheSettings() {
        // Written before the dialog is made, since the search reads the number when it runs,
        // within Create().
        QVERIFY(platform::WriteProfileString("OPTIONS", "ServerSearchRetry", "3",
                                             services_.settingsPath));
        // Probes that never answer: each machine gets its waits, then is given up.
        services_.startThread = [](const std::function<void()>&) { return true; };
        CServerListDlg dialog(services_);
        dialog.ProbeServers = 1;
        dialog.Create();
        QCOMPARE(dialog.List()->topLevelItemCount(), 0);
        // Three machines with three waits each make nine sleeps of 20. The round brackets matter:
        // braces would make a list of the two numbers 9 and 20.
        QCOMPARE(clock_->Sleeps(), std::vector<int>(9, 20));
    }

    void plainListShowsEveryMachine() {
        CServerListDlg dialog(services_);
        dialog.ProbeServers = 0;
        dialog.Create();
        QTreeWidget* list = dialog.List();
        QCOMPARE(Headers(list), QStringList({"Server"}));
        QCOMPARE(list->columnWidth(0), list->contentsRect().width());
        QCOMPARE(list->topLevelItemCount(), 3);
        // The plain list shows the bare name; the two backslashes are put in front only in the
        // result.
        QCOMPARE(list->topLevelItem(1)->text(0), QString("WS2"));
        SelectRow(dialog, 1);
        dialog.OnSelect();
        QCOMPARE(dialog.Result(), std::string("\\\\WS2"));
        // Listing without probing has nothing to wait for, so the clock was never asked to sleep.
        QVERIFY(clock_->Sleeps().empty());
    }

    void plainListCutsLongNamesTo99() {
        const std::string name(120, 'M');
        network_->machines = {name};
        CServerListDlg dialog(services_);
        dialog.ProbeServers = 0;
        dialog.Create();
        SelectRow(dialog, 0);
        dialog.OnSelect();
        // The limit of 99 applies to the name alone, so the result with its two backslashes has
        // 101 characters.
        QCOMPARE(dialog.Result(), "\\\\" + name.substr(0, 99));
    }

    void enumerationErrorLeavesAnEmptyList_data() {
        QTest::addColumn<int>("probe");
        QTest::newRow("search") << 1;
        QTest::newRow("plain list") << 0;
    }
    // A failed enumeration must not keep the dialog from opening: the user gets one message and an
    // empty list, and selecting from that gives "Unknown".
    void enumerationErrorLeavesAnEmptyList() {
        QFETCH(int, probe);
        network_->result = platform::EnumResult::Error;
        CServerListDlg dialog(services_);
        dialog.ProbeServers = probe;
        dialog.Create();
        QCOMPARE(dialog.List()->topLevelItemCount(), 0);
        QCOMPARE(ui_->Messages().size(), std::size_t(1));
        QCOMPARE(
            ui_->LastText(),
            std::string("An error occured trying to enumerate the servers, please try again."));
        QCOMPARE(ui_->Messages()[0].caption, std::string("Error"));
        dialog.OnSelect();
        QCOMPARE(dialog.Result(), std::string("Unknown"));
    }

    void searchWindowShowsItsTexts() {
        CSearchDlg search;
        QVERIFY(search.Create());
        QCOMPARE(search.windowTitle(), QString("Search for Server..."));
        QCOMPARE(res::WindowText(res::Control(&search, 1149)),
                 QString("Searching for Varnix Servers......."));
        QCOMPARE(res::WindowText(res::Control(&search, 1150)),
                 QString("This may take a few minutes."));
        // Without a button the window offers the user no way to break off the search; it goes away
        // when the search is over.
        QVERIFY(search.findChildren<QPushButton*>().isEmpty());
    }

    void serverSearchReturnsTheChosenServer() {
        bool searchShownMeanwhile = false;
        // RunServerSearch does not return until the list is closed, so the checks on the open
        // windows run in this callback, which the modal list triggers.
        ModalAnswer answer([&](QWidget* modal) {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (qobject_cast<CSearchDlg*>(w) && w->isVisible()) searchShownMeanwhile = true;
            }
            auto* list = qobject_cast<CServerListDlg*>(modal);
            // A failed check in here leaves only the callback, not the test function.
            QVERIFY(list);
            QCOMPARE(list->ProbeServers, 1);
            SelectRow(*list, 0);
            list->OnSelect();
        });
        const std::optional<std::string> chosen = RunServerSearch(nullptr, services_);
        QVERIFY(answer.Answered());
        // The search window must still be visible while the list is already open, so the list
        // fills behind it instead of after a gap.
        QVERIFY(searchShownMeanwhile);
        QCOMPARE(chosen, std::optional<std::string>("\\\\SRV1"));
        for (QWidget* w : QApplication::topLevelWidgets()) {
            QVERIFY(!(qobject_cast<CSearchDlg*>(w) && w->isVisible()));
        }
        // Storing the server is the caller's business.
        QCOMPARE(platform::GetProfileString("SHARED_FOLDER", "Computer", "none", 64,
                                            services_.settingsPath),
                 std::string("none"));
    }

    // At the first start the wizard that asks is not shown yet.
    void searchBeforeTheWindowShowsIsCentredOnTheScreen() {
        QWidget hidden;
        // Given a size but never shown, this owner has no place on the screen worth centring on.
        hidden.resize(500, 400);
        QRect list, search;
        ModalAnswer answer([&](QWidget* modal) {
            list = modal->frameGeometry();
            for (QWidget* w : QApplication::topLevelWidgets()) {
                // If no search window is found, this stays a null rectangle, whose centre is next
                // to the corner of the coordinate system, and the check of the distance fails.
                if (qobject_cast<CSearchDlg*>(w) && w->isVisible()) search = w->frameGeometry();
            }
            qobject_cast<QDialog*>(modal)->reject();
        });
        RunServerSearch(&hidden, services_);
        QVERIFY(answer.Answered());
        const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
        for (const QRect& r : {list, search}) {
            // A few pixels are allowed, because halving odd widths and heights rounds in each of
            // the two directions.
            QVERIFY2((r.center() - centre).manhattanLength() <= 4,
                     qPrintable(QStringLiteral("(%1,%2) %3x%4")
                                    .arg(r.x())
                                    .arg(r.y())
                                    .arg(r.width())
                                    .arg(r.height())));
        }
    }

    void searchWindowPaintsWhileMachinesAreProbed() {
        HeldNetwork held;
        held.machines = network_->machines;
        held.servers = network_->servers;
        // Replaces the shared network for this test only. The object is local, but init() fills
        // the services anew before the next test could use the pointer.
        services_.network = &held;
        // Each probe is held until this thread has repainted the search window;
        // a search that kept the thread would hold them all two seconds.
        int paintsWhileProbing = 0;
        QTimer poll;
        // Polls more often than the probe looks at its flag, so a waiting probe is noticed within
        // its first few steps.
        poll.setInterval(5);
        // Timer events need the event loop of the window thread, so this runs during the search
        // only if the search leaves that thread free. The timer is destroyed before the variables
        // the lambda refers to.
        connect(&poll, &QTimer::timeout, [&] {
            if (!held.probing) return;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (qobject_cast<CSearchDlg*>(w) && w->isVisible()) {
                    w->repaint();
                    ++paintsWhileProbing;
                    // Lets the probe go only after the window has been painted, so at least one
                    // repaint falls into the time a probe was waiting.
                    held.released = true;
                }
            }
        });
        poll.start();
        auto answer = SelectInServerList(0);
        QCOMPARE(RunServerSearch(nullptr, services_), std::optional<std::string>("\\\\SRV1"));
        QVERIFY(answer->Answered());
        // Zero would mean that the probes ended by their own time limit with the windows standing
        // still; the chosen server alone would not reveal that.
        QVERIFY(paintsWhileProbing > 0);
        QVERIFY(ui_->Messages().empty());
    }

    void enumerationErrorIsShownByTheWindowThread() {
        // Message boxes are windows: only the windows' thread may show them.
        struct ThreadRecordingUi : ScriptedUi {
            // Stays null if no message is asked for, so the comparison below cannot pass by
            // accident.
            QThread* asked = nullptr;
            platform::Answer Message(const std::string& text, const std::string& caption,
                                     platform::Buttons buttons) override {
                asked = QThread::currentThread();
                return ScriptedUi::Message(text, caption, buttons);
            }
        } ui;
        services_.ui = &ui;
        network_->result = platform::EnumResult::Error;
        CServerListDlg dialog(services_);
        dialog.ProbeServers = 1;
        dialog.Create();
        QCOMPARE(ui.Messages().size(), std::size_t(1));
        // The application object belongs to the thread that handles the windows, so its thread is
        // the one to compare with.
        QCOMPARE(ui.asked, QApplication::instance()->thread());
    }

    // Two endings a caller must tell apart: "Select" without a row hands on the text "Unknown" as
    // a value, while a cancelled list gives no value at all. The blocks end the first answer
    // before the second is set up.
    void serverSearchHandsOnUnknownOrNothing() {
        {
            auto answer = SelectInServerList(-1);
            QCOMPARE(RunServerSearch(nullptr, services_), std::optional<std::string>("Unknown"));
            QVERIFY(answer->Answered());
        }
        {
            auto answer = ModalAnswer::Reject();
            QCOMPARE(RunServerSearch(nullptr, services_), std::nullopt);
            QVERIFY(answer->Answered());
        }
    }

    void pickByHandTakesOnlyAMachineWithTheServer() {
        {
            auto answer = SelectInServerList(0);
            QCOMPARE(PickServerByHand(nullptr, services_), std::optional<std::string>("\\\\SRV1"));
            QVERIFY(answer->Answered());
            QVERIFY(ui_->Messages().empty());
        }
        {
            // Row 1 is WS2, since picking by hand lists every machine. The server is looked for
            // only after the choice, and a machine without it is refused with a message instead of
            // being returned.
            auto answer = SelectInServerList(1);
            QCOMPARE(PickServerByHand(nullptr, services_), std::nullopt);
            QVERIFY(answer->Answered());
            // The first block left no message behind, so this one belongs to WS2.
            QCOMPARE(ui_->Messages().size(), std::size_t(1));
            QCOMPARE(ui_->LastText(),
                     std::string("\\\\WS2 does not have the Varnix Server installed.\n\nIf this is "
                                 "the desired server please install and run Varnix Server on this "
                                 "machine and then attempt to retry."));
            QCOMPARE(ui_->Messages()[0].caption, std::string("Not a Varnix Server"));
            QCOMPARE(ui_->Messages()[0].buttons, platform::Buttons::Ok);
        }
    }

    // The "Unknown" of an empty selection is treated like a machine name: it is probed, has no
    // server and is refused with the usual message.
    void pickByHandTestsUnknownWhenNothingWasSelected() {
        auto answer = SelectInServerList(-1);
        QCOMPARE(PickServerByHand(nullptr, services_), std::nullopt);
        QVERIFY(answer->Answered());
        // Searching backwards from position 0 can match only there, so this tests how the text
        // begins.
        QCOMPARE(ui_->LastText().rfind("Unknown does not have the Varnix Server installed.", 0),
                 std::size_t(0));
    }

    void pickByHandCancelledChoosesNothing() {
        auto answer = ModalAnswer::Reject();
        QCOMPARE(PickServerByHand(nullptr, services_), std::nullopt);
        QVERIFY(answer->Answered());
        // The missing message is what sets a cancelled choice apart from a refused machine, as
        // both return no value.
        QVERIFY(ui_->Messages().empty());
    }
};

QTEST_MAIN(ServerDialogsTest)
#include "dialogs_server_list_test.moc"
