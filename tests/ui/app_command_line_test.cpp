// The program's start: which arguments name the job file, which switches
// change the command or forbid the splash, and the whole start through RunClient.

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/client_app.h"
#include "app/command_line.h"
#include "controls/splash_wnd.h"
#include "dialogs/status_dlg.h"
#include "helpers/modal_answer.h"
#include "helpers/scripted_ui.h"
#include "helpers/test_clock.h"
#include "job/job_file.h"
#include "platform/profile.h"
#include "server/settings.h"

using namespace varnix;
using namespace varnix::testing;
using Command = ClientCommandLine::ShellCommand;

// Tests the start of the client on two levels. The table-driven tests hand argument lists to
// ParseClientCommandLine and compare the fields of the result. The runClient tests call RunClient
// itself with the services of a ScriptedStart; a window opens modally inside that call, so a
// ModalAnswer is set up beforehand to look at it and close it, and what it noted is checked once
// RunClient has returned.
Q_DECLARE_METATYPE(ClientCommandLine::ShellCommand)

namespace {

// A start of the program on a settings file that names a current server, with
// scripted answers and a clock that does not wait.
struct ScriptedStart {
    // Must stay ahead of settings, whose initializer asks it for a path: members are initialized
    // in the order of declaration.
    QTemporaryDir dir;
    std::string settings = dir.filePath("VarnixClient.ini").toStdString();
    ScriptedUi ui;
    TestClock clock;
    WizardServices services;

    ScriptedStart() {
        platform::WriteProfileString("SHARED_FOLDER", "Computer", "\\\\SRV1", settings);
        // The services point into this object, so it has to outlive the RunClient call that uses
        // them.
        services.ui = &ui;
        services.clock = &clock;
        services.settingsPath = settings;
    }
};

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test runs parse() once for each row added here.
    void parse_data() {
        QTest::addColumn<QStringList>("arguments");
        // A column of this type needs the metatype declaration at the top of the file.
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("splash");
        QTest::newRow("nothing") << QStringList() << Command::FileNew << "" << true;
        QTest::newRow("job file") << QStringList{"job.qjb"} << Command::FileOpen << "job.qjb"
                                  << true;
        QTest::newRow("absolute path")
            << QStringList{"/home/u/job.qjb"} << Command::FileOpen << "/home/u/job.qjb" << true;
        // The unknown switch is passed over and the first name wins, so b.qjb leaves no trace in
        // fileName.
        QTest::newRow("first of several")
            << QStringList{"-x", "a.qjb", "b.qjb"} << Command::FileOpen << "a.qjb" << true;
        QTest::newRow("unknown switches")
            << QStringList{"-nologo", "--verbose"} << Command::FileNew << "" << true;
        QTest::newRow("print") << QStringList{"/p", "job.qjb"} << Command::FilePrint << "job.qjb"
                               << true;
        // The printer's name comes after the job file and must not replace it as fileName.
        QTest::newRow("print to") << QStringList{"/pt", "job.qjb", "printer"}
                                  << Command::FilePrintTo << "job.qjb" << true;
        QTest::newRow("dde") << QStringList{"-dde"} << Command::FileDDE << "" << true;
        QTest::newRow("register") << QStringList{"/RegServer"} << Command::AppRegister << ""
                                  << true;
        QTest::newRow("unregister")
            << QStringList{"-unregister"} << Command::AppUnregister << "" << true;
        // This switch only takes away the splash; the command still follows from the job file, as
        // it would without the switch.
        QTest::newRow("automation")
            << QStringList{"/Automation", "job.qjb"} << Command::FileOpen << "job.qjb" << false;
        QTest::newRow("embedding") << QStringList{"-Embedding"} << Command::FileNew << "" << false;
    }

    // Files other than job files, or a job type asked, make a new job; job
    // files alone still open the first.
    void parseFiles_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("type");  // -1: none asked
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("newWindow");
        // A file that is no job file does not open but is handed on: one file with opens false
        // makes HandsFiles() true.
        QTest::newRow("a data file") << QStringList{"notes.txt"} << -1 << 1 << false << false;
        QTest::newRow("files and a job file")
            << QStringList{"a.qjb", "b.txt"} << -1 << 2 << false << false;
        // The upper-case extension counts as a job file too; otherwise the pair would be handed on
        // as data.
        QTest::newRow("job files alone")
            << QStringList{"a.qjb", "b.QJB"} << -1 << 2 << true << false;
        // Asking for a type overrides the extension: a.qjb becomes content of a data job instead
        // of the job to open.
        QTest::newRow("a job file as data")
            << QStringList{"--data", "a.qjb"} << int(Data) << 1 << false << false;
        QTest::newRow("audio asked")
            << QStringList{"--audio", "a.wav", "b.mp3"} << int(Audio) << 2 << false << false;
        QTest::newRow("image asked, own window")
            << QStringList{"--image", "--new-window", "d.iso"} << int(Image) << 1 << false << true;
        // With no file there is nothing to open and nothing to hand on, so both answers are false
        // while the type is still kept.
        QTest::newRow("a type and nothing")
            << QStringList{"--audio"} << int(Audio) << 0 << false << false;
    }
    void parseFiles() {
        QFETCH(QStringList, arguments);
        QFETCH(int, type);
        QFETCH(int, files);
        QFETCH(bool, opens);
        QFETCH(bool, newWindow);
        const ClientCommandLine line = ParseClientCommandLine(arguments);
        // jobType is optional; an absent one is turned into -1 to match the table, which cannot
        // hold an empty value in an int column.
        QCOMPARE(line.jobType ? int(*line.jobType) : -1, type);
        QCOMPARE(int(line.files.size()), files);
        QCOMPARE(line.OpensFile(), opens);
        // Derived from the other columns: two files that do not open give true, two job files that
        // open give false, and no files give false.
        QCOMPARE(line.HandsFiles(), !opens && files > 0);
        QCOMPARE(line.newWindow, newWindow);
    }

    // --status takes its server from the next argument (which is no job file),
    // or after "="; the dialog alone shows no splash.
    void parseStatus_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("next argument") << QStringList{"--status", "\\\\SRV"} << "\\\\SRV"
                                       << "";
        // The value after "=" completes the switch, so the next argument is free to be the job
        // file.
        QTest::newRow("after =") << QStringList{"--status=SRV", "job.qjb"} << "SRV"
                                 << "job.qjb";
        // A switch with nothing behind it leaves the server empty, and parseStatus() then expects
        // the splash to stay on.
        QTest::newRow("nothing after") << QStringList{"--status"} << ""
                                       << "";
        QTest::newRow("a file first") << QStringList{"job.qjb", "--status", "B"} << "B"
                                      << "job.qjb";
    }
    void parseStatus() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, server);
        QFETCH(QString, fileName);
        const ClientCommandLine line = ParseClientCommandLine(arguments);
        QCOMPARE(QString::fromStdString(line.statusServer), server);
        QCOMPARE(QString::fromStdString(line.fileName), fileName);
        QCOMPARE(line.showSplash, server.isEmpty());
    }

    // --status opens the status dialog alone, on that server, and nothing else.
    void runClientStatusOpensTheStatusDialogOnTheServer() {
        ScriptedStart start;
        QStringList opened;
        ModalAnswer answer([&](QWidget* modal) {
            opened << modal->metaObject()->className();
            if (auto* status = qobject_cast<CStatusDlg*>(modal)) {
                // Noted while the dialog is still open, since it is gone once RunClient returns.
                opened << QString::fromStdString(GetField(status->Job().Server));
                opened << QString::fromStdString(status->StatusFilePath());
            }
            // Needed for every modal window, expected or not: RunClient does not return while one
            // is open.
            modal->close();
        });
        QVERIFY(!RunClient({"--status", "SRV2"}, start.services));
        QVERIFY(answer.Answered());
        // The server was given as plain SRV2; the job holds it with its two leading backslashes,
        // and the status path is built on that form.
        QCOMPARE(opened, (QStringList{"varnix::CStatusDlg", "\\\\SRV2",
                                      "\\\\SRV2\\VarnixJobsNW\\Status\\QZSTATUS.TXT"}));
        QVERIFY(start.ui.Messages().empty());
    }

    void runClientStatusRefusesANameThatIsNoServer() {
        ScriptedStart start;
        // The name is refused with a message before any dialog opens, so no ModalAnswer is needed
        // to end the run.
        QVERIFY(!RunClient({"--status", "../etc"}, start.services));
        QCOMPARE(start.ui.LastText(),
                 std::string("\"../etc\" is not a server name (\\\\NAME, at most 31 characters)."));
    }
    void parse() {
        QFETCH(QStringList, arguments);
        QFETCH(Command, command);
        QFETCH(QString, fileName);
        QFETCH(bool, splash);
        const ClientCommandLine line = ParseClientCommandLine(arguments);
        QCOMPARE(line.command, command);
        QCOMPARE(QString::fromStdString(line.fileName), fileName);
        QCOMPARE(line.showSplash, splash);
        // A file name alone is not enough: the print rows carry job.qjb, yet OpensFile() must be
        // false for them.
        QCOMPARE(line.OpensFile(), command == Command::FileOpen);
    }

    // The whole start with a job file on the command line: the wizard opens on
    // the job's page, without a splash, and closes a second after the close box.
    void runClientOpensTheCommandLineJob() {
        ScriptedStart start;

        JobDescription job = ZeroJob();
        Files none;
        // Starts from a complete default job, so that only the job type set next differs from it
        // in the saved file.
        ResetJob(job, none, start.settings);
        job.JobType = PrintOnly;
        const std::string path = start.dir.filePath("labels.qjb").toStdString();
        QVERIFY(SaveJobFileTo(path, job, {}, start.ui));

        // Both start at values the checks below reject, so the test cannot pass if the wizard was
        // never seen.
        int page = -1;
        bool splash = true;
        ModalAnswer answer([&](QWidget* modal) {
            auto* wizard = qobject_cast<CWizardDlg*>(modal);
            if (!wizard) return;
            page = wizard->CurrentPageId();
            splash = CSplashWnd::Shown() != nullptr;
            wizard->close();
        });
        QVERIFY(!RunClient({"-nologo", QString::fromStdString(path)}, start.services));
        QVERIFY(answer.Answered());
        QCOMPARE(page, 140);
        QVERIFY(!splash);
        // The clock records the sleeps instead of waiting. Their order counts, and the last one,
        // 1000 ms, is the second between the close box and the end.
        QCOMPARE(start.clock.Sleeps(), std::vector<int>({700, 1000}));
        QVERIFY(start.ui.Messages().empty());
        EnableSplash(false);
    }

    // A run killed mid-write leaves its temporaries: the next start removes the old ones.
    void runClientRemovesWhatAKilledRunLeft() {
        ScriptedStart start;
        QTemporaryDir temp;
        // Set before RunClient, so that the start looks for leftovers in this directory and not in
        // the real temporary one.
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        const QString settingsTemp = start.dir.filePath(".VarnixClient.ini.tmpAb12Cd");
        const QString request = temp.filePath("NEWa1B2c3");
        const QString fresh = temp.filePath("NEWz9Y8x7");
        for (const QString& path : {settingsTemp, request, fresh}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Two files are dated two days back and the third keeps the present time. It shares
            // the NEW prefix with the request file, so age alone must decide that it stays.
            if (path != fresh) {
                // Qt can set a file's time only while the file is open, so this happens before it
                // goes out of scope.
                QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-2),
                                         QFileDevice::FileModificationTime));
            }
        }
        ModalAnswer answer([](QWidget* modal) {
            if (auto* wizard = qobject_cast<CWizardDlg*>(modal)) wizard->close();
        });
        RunClient({"-nologo"}, start.services);
        QVERIFY(answer.Answered());
        QVERIFY(!QFile::exists(settingsTemp));
        QVERIFY(!QFile::exists(request));
        QVERIFY(QFile::exists(fresh));
        qunsetenv("TMPDIR");
        EnableSplash(false);
    }

    void runClientWithAnUnreadableJob() {
        ScriptedStart start;

        // The path lies in the temporary directory but no file is ever written there, so loading
        // must fail.
        const std::string path = start.dir.filePath("gone.qjb").toStdString();
        int page = -1;
        ModalAnswer answer([&](QWidget* modal) {
            auto* wizard = qobject_cast<CWizardDlg*>(modal);
            if (!wizard) return;
            page = wizard->CurrentPageId();
            wizard->close();
        });
        RunClient({QString::fromStdString(path)}, start.services);
        QVERIFY(answer.Answered());
        // The wizard still opens, on page 0 and not on a job's page; the failure is reported but
        // does not end the start.
        QCOMPARE(page, 0);
        QCOMPARE(start.ui.LastText(),
                 "Job file " + path + " is unreadable or has an invalid format");
        EnableSplash(false);
    }
};

QTEST_MAIN(CommandLineTest)
#include "app_command_line_test.moc"
