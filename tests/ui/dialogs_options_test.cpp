// The advanced job options dialog: what each job type offers, Set into the job
// and the settings file, Cancel, the server changes and the tooltips.

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <set>

#include "dialogs/options_dlg.h"
#include "dialogs/server_list_dlg.h"
#include "helpers/modal_answer.h"
#include "helpers/scripted_ui.h"
#include "helpers/server_list_answer.h"
#include "helpers/test_clock.h"
#include "job/job_description.h"
#include "res/dialog_builder.h"
#include "res/strings.h"
#include "res/tooltips.h"
#include "scripted_network.h"
#include "server/settings.h"

using namespace varnix;
using namespace varnix::testing;

namespace {

// These are the check boxes. The second list repeats them and adds the labels, the volume name
// edit 1023 and the two lists, 1017 for burn speed and 1012 for file system, which are tested for
// being enabled but have no check mark.
constexpr int kAllChecks[] = {1176, 1175, 1022, 1016, 1011, 1019, 1018, 1013, 1014, 1015};
constexpr int kAllOptionControls[] = {1176, 1175, 1022, 1016, 1011, 1019, 1018, 1013, 1014,
                                      1015, 1065, 1023, 1068, 1017, 1066, 1067, 1012};

// A job of the type with every option on, burn speed 3, file system 2.
JobDescription JobWithEverything(int type) {
    // Starting from a zeroed job and switching everything on means that whatever a dialog shows as
    // off or empty was decided by the dialog for that job type.
    JobDescription job = ZeroJob();
    job.JobType = type;
    SetField(job.Server, "\\\\SRV");
    SetField(job.ShareFolder, "\\VarnixJobsNW\\");
    JobOptions& o = job.Options;
    SetField(o.VolumeName, "VOL");
    o.DVD = o.CloseDisc = o.DeleteFolder = o.RejectNotBlank = o.VerifyDisc = o.SetNow = o.Mode2 =
        o.SessionAtOnce = o.ClientNotify = o.UseMergeFile = 1;
    // Both numbers are list positions, not speeds or versions: the tests expect them back as
    // currentIndex(). They differ from each other, from 0 and from the -1 of an empty choice, so a
    // mix-up shows.
    o.BurnSpeed = 3;
    o.FileSystem = 2;
    return job;
}

// A file that cannot be opened reads as empty, so the comparison with the expected text fails
// instead of the helper.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A bare braced list cannot follow the << of a test row, and this gives it a type.
QList<int> Ids(std::initializer_list<int> ids) { return QList<int>(ids); }

// VolumeName and DVD start with values opposed to those of JobWithEverything, so a key that was
// written differs from one left alone. The second section shows whether new keys go to the end of
// [OPTIONS] or to the end of the file.
const QByteArray kSettings =
    "[OPTIONS]\r\nVolumeName=OLD\r\nDVD=FALSE\r\n[SHARED_FOLDER]\r\nComputer=\\\\SRV\r\n";

}  // namespace

class OptionsDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> root_;
    std::unique_ptr<ScriptedUi> ui_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<ScriptedNetwork> network_;
    // Holds plain pointers to the three objects above, which stay the property of the test class.
    // init() replaces the objects and then fills this anew, so a dialog must not outlive the test
    // that opened it.
    DialogServices services_;

    QString SettingsPath() const { return QString::fromStdString(services_.settingsPath); }

    // The job goes in before Create(), because the controls are filled from it there: the tests
    // read them straight after this returns, without showing the dialog.
    std::unique_ptr<COptionsDlg> Open(const JobDescription& job) {
        auto dialog = std::make_unique<COptionsDlg>(services_);
        dialog->Job() = job;
        dialog->Create();
        return dialog;
    }

  private slots:
    void init() {
        root_ = std::make_unique<QTemporaryDir>();
        qputenv("VARNIX_NETWORK_ROOT", root_->path().toLocal8Bit());
        ui_ = std::make_unique<ScriptedUi>();
        clock_ = std::make_unique<TestClock>();
        network_ = std::make_unique<ScriptedNetwork>();
        // The order matters, since the tests choose by row. Row 1 is SRV2, which has the server;
        // row 2 is WS3, which is a machine without it.
        network_->machines = {"SRV", "SRV2", "WS3"};
        network_->servers = {"SRV", "SRV2"};
        QVERIFY(WriteStatusFile(root_->path(), "SRV2", "Idle", 100));
        services_ = {};
        services_.ui = ui_.get();
        services_.clock = clock_.get();
        services_.network = network_.get();
        services_.settingsPath = root_->filePath("VarnixClient.ini").toStdString();
        services_.startThread = RunAtOnce();
        QFile file(SettingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is closed, and with that flushed, when it goes out of scope at the end of
        // init(), before a test reads it.
        file.write(kSettings);
    }

    void opensWithTextsAndServer() {
        auto dialog = Open(JobWithEverything(Data));
        QCOMPARE(dialog->windowTitle(), QString("Advanced Job Options..."));
        // The first entry fixes the element type as a pair of id and text; the bare braces after
        // it are converted to that type.
        for (auto [id, text] : {std::pair{1020, "Set"},
                                {2, "Cancel"},
                                {1147, "Server"},
                                {1176, "Use merge file with SureThing"},
                                {1175, "Enable Client Notification"},
                                {1066, "Data Image Options"},
                                {1065, "Volume Name:"},
                                {1027, "Find Server..."}})
            QCOMPARE(res::WithoutMnemonic(res::WindowText(res::Control(dialog.get(), id))),
                     QString(text));
        QCOMPARE(res::WindowText(res::Control(dialog.get(), 1030)), QString("\\\\SRV"));
        QComboBox* speeds = dialog->List(1017);
        // The job stores the position in this list, so the order is part of the meaning of a
        // stored BurnSpeed: 0 stands for "Max" and 11 for "1x".
        QCOMPARE(speeds->count(), 12);
        QCOMPARE(speeds->itemText(0), QString("Max"));
        QCOMPARE(speeds->itemText(11), QString("1x"));
        QComboBox* systems = dialog->List(1012);
        QCOMPARE(systems->count(), 6);
        QCOMPARE(systems->itemText(5), QString("UDF 201"));
    }

    // Each row gives the controls switched off and the boxes still checked when every option of
    // the job is on. An index of -1 stands for a list with nothing chosen.
    void optionsOfferedPerJobType_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("disabled");
        QTest::addColumn<QList<int>>("checked");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("system");
        QTest::newRow("Data") << int(Data) << Ids({})
                              << Ids({1176, 1175, 1022, 1016, 1011, 1019, 1018, 1013, 1014, 1015})
                              << "VOL" << 3 << 2;
        // Of the ten boxes five are switched off and the other five stay checked, so a box that is
        // not offered also loses its check mark although the job had the option on.
        QTest::newRow("Audio") << int(Audio)
                               << Ids({1018, 1022, 1023, 1065, 1066, 1067, 1013, 1014, 1015, 1012})
                               << Ids({1176, 1175, 1016, 1011, 1019}) << "" << 3 << -1;
        // Verify Disc stays offered but opens unchecked.
        QTest::newRow("Image") << int(Image)
                               << Ids({1016, 1023, 1065, 1066, 1067, 1013, 1014, 1015, 1012})
                               << Ids({1176, 1175, 1022, 1011, 1019}) << "" << 3 << -1;
        // Both lists are without a choice here, and only three boxes keep their check mark: 1176,
        // 1175 and 1011.
        QTest::newRow("Print Only") << int(PrintOnly)
                                    << Ids({1016, 1018, 1023, 1065, 1066, 1067, 1022, 1013, 1014,
                                            1015, 1017, 1012, 1068, 1019})
                                    << Ids({1176, 1175, 1011}) << "" << -1 << -1;
    }
    void optionsOfferedPerJobType() {
        QFETCH(int, type);
        QFETCH(QList<int>, disabled);
        QFETCH(QList<int>, checked);
        QFETCH(QString, volume);
        QFETCH(int, speed);
        QFETCH(int, system);
        auto dialog = Open(JobWithEverything(type));
        // Compared in both directions: a control missing from the row must be enabled, so a
        // control that is wrongly switched off fails as well as one wrongly left on. The message
        // names the id.
        for (int id : kAllOptionControls)
            QVERIFY2(res::Control(dialog.get(), id)->isEnabled() == !disabled.contains(id),
                     qPrintable(QString::number(id)));
        for (int id : kAllChecks)
            QVERIFY2(dialog->Check(id)->isChecked() == checked.contains(id),
                     qPrintable(QString::number(id)));
        QCOMPARE(res::ControlAs<QLineEdit>(dialog.get(), 1023)->text(), volume);
        QCOMPARE(dialog->List(1017)->currentIndex(), speed);
        QCOMPARE(dialog->List(1012)->currentIndex(), system);
        // A list that does not apply is empty, not merely greyed out, which is why its index above
        // is -1.
        if (type == PrintOnly) QCOMPARE(dialog->List(1017)->count(), 0);
        if (type != Data) QCOMPARE(dialog->List(1012)->count(), 0);
    }

    // The whole file is compared byte by byte, so these rows fix the order of the keys, the line
    // ends and the untouched section as well as the values.
    void setStoresWhatTheBoxesShow_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("settings");
        // Existing keys keep their places; new ones go last in their section.
        QTest::newRow("Data")
            << int(Data)
            << QByteArray(
                   "[OPTIONS]\r\nVolumeName=VOL\r\nDVD=TRUE\r\nCloseDisc=TRUE\r\n"
                   "DeleteFolder=TRUE\r\nRejectNotBlank=TRUE\r\nVerifyDisc=TRUE\r\n"
                   "SetNow=TRUE\r\nMode2=TRUE\r\nSessionAtOnce=TRUE\r\n"
                   "ClientNotify=TRUE\r\nUseMergeFile=TRUE\r\nFileSystem=2\r\n"
                   "BurnSpeed=3\r\n[SHARED_FOLDER]\r\nComputer=\\\\SRV\r\n");
        // A type without an option leaves that option's stored default alone.
        QTest::newRow("Audio")
            << int(Audio)
            << QByteArray(
                   "[OPTIONS]\r\nVolumeName=OLD\r\nDVD=FALSE\r\nCloseDisc=TRUE\r\n"
                   "DeleteFolder=TRUE\r\nRejectNotBlank=TRUE\r\nClientNotify=TRUE\r\n"
                   "UseMergeFile=TRUE\r\nBurnSpeed=3\r\n"
                   "[SHARED_FOLDER]\r\nComputer=\\\\SRV\r\n");
        // VerifyDisc=FALSE is written although the job came in with it on. The box is offered but
        // opens unchecked, and Set stores what the box shows; CloseDisc is not offered and gets no
        // line at all.
        QTest::newRow("Image") << int(Image)
                               << QByteArray(
                                      "[OPTIONS]\r\nVolumeName=OLD\r\nDVD=TRUE\r\n"
                                      "DeleteFolder=TRUE\r\nRejectNotBlank=TRUE\r\n"
                                      "VerifyDisc=FALSE\r\nClientNotify=TRUE\r\n"
                                      "UseMergeFile=TRUE\r\nBurnSpeed=3\r\n"
                                      "[SHARED_FOLDER]\r\nComputer=\\\\SRV\r\n");
        // No BurnSpeed or FileSystem line appears, since storing the -1 of the empty lists would
        // wipe out the defaults that the next data job needs.
        QTest::newRow("Print Only") << int(PrintOnly)
                                    << QByteArray(
                                           "[OPTIONS]\r\nVolumeName=OLD\r\nDVD=FALSE\r\n"
                                           "DeleteFolder=TRUE\r\nClientNotify=TRUE\r\n"
                                           "UseMergeFile=TRUE\r\n"
                                           "[SHARED_FOLDER]\r\nComputer=\\\\SRV\r\n");
    }
    void setStoresWhatTheBoxesShow() {
        QFETCH(int, type);
        QFETCH(QByteArray, settings);
        auto dialog = Open(JobWithEverything(type));
        res::ControlAs<QPushButton>(dialog.get(), 1020)->click();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(ReadAll(SettingsPath()), settings);

        // What the file took, the job holds too; only the volume name differs:
        // the job takes an empty one, the file keeps the old.
        const JobOptions& o = dialog->Job().Options;
        // The unary plus hands over a promoted copy of each value, so the map is built from plain
        // numbers and not from references to fields of the struct.
        const QMap<QByteArray, int> fromJob = {{"DVD", +o.DVD},
                                               {"CloseDisc", +o.CloseDisc},
                                               {"DeleteFolder", +o.DeleteFolder},
                                               {"RejectNotBlank", +o.RejectNotBlank},
                                               {"VerifyDisc", +o.VerifyDisc},
                                               {"SetNow", +o.SetNow},
                                               {"Mode2", +o.Mode2},
                                               {"SessionAtOnce", +o.SessionAtOnce},
                                               {"ClientNotify", +o.ClientNotify},
                                               {"UseMergeFile", +o.UseMergeFile},
                                               {"FileSystem", +o.FileSystem},
                                               {"BurnSpeed", +o.BurnSpeed}};
        // Walks the expected file and looks up each key in the job. For Audio this includes
        // DVD=FALSE, which Set left alone in the file: the job, which came in with DVD on, must
        // now hold 0 as well.
        for (const QByteArray& line : settings.split('\n')) {
            const int equals = line.indexOf('=');
            const QByteArray key = line.left(equals);
            // Skips the section headings and the empty rest after the last line, which have no
            // equals sign, and the keys VolumeName and Computer, which are not in the map.
            if (equals < 0 || !fromJob.contains(key)) continue;
            // Splitting at the line feed leaves the carriage return on the value; without
            // trimming, "TRUE\r" would match neither word and be read as the number 0.
            const QByteArray value = line.mid(equals + 1).trimmed();
            // Flags are stored as words and the two lists as numbers, so "TRUE" becomes 1, "FALSE"
            // becomes 0 and the text "3" after BurnSpeed becomes 3.
            const int stored = value == "TRUE" ? 1 : value == "FALSE" ? 0 : value.toInt();
            QCOMPARE(fromJob.value(key), stored);
        }
        QCOMPARE(QString::fromStdString(GetField(o.VolumeName)), type == Data ? "VOL" : "");
    }

    // "Set" on a Print Only job, then a data job: its lists and boxes show the
    // defaults stored before.
    void printOnlySetKeepsTheDataDefaults() {
        QFile file(SettingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "[OPTIONS]\r\nDVD=TRUE\r\nVerifyDisc=TRUE\r\nFileSystem=4\r\n"
            "BurnSpeed=5\r\nSetNow=TRUE\r\n");
        // Closing flushes the text, which ResetJob reads from the same path a few lines below.
        file.close();
        JobDescription job = ZeroJob();
        Files none;
        ResetJob(job, none, services_.settingsPath);
        job.JobType = PrintOnly;
        // The dialog returned by Open() lives until the end of this statement, so the click works
        // on a live dialog, and it is destroyed before the next job is made.
        res::ControlAs<QPushButton>(Open(job).get(), 1020)->click();

        // The defaults are read from the file a second time, after the Print Only dialog has
        // stored its options. Had that Set written its empty lists, positions 4 and 5 would be
        // lost here.
        ResetJob(job, none, services_.settingsPath);
        job.JobType = Data;
        auto dialog = Open(job);
        QCOMPARE(dialog->List(1012)->currentIndex(), 4);
        QCOMPARE(dialog->List(1017)->currentIndex(), 5);
        for (int id : {1022, 1018, 1013})
            QVERIFY2(dialog->Check(id)->isChecked(), qPrintable(QString::number(id)));
    }

    void volumeNameCutOrKept_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("inJob");
        QTest::addColumn<QString>("inFile");
        // An empty name is taken literally by the job but never replaces the stored default, so
        // the two columns differ only in this row.
        QTest::newRow("cleared") << ""
                                 << ""
                                 << "OLD";
        // Names are cut to 31 characters in both places: of the 40 typed, the last nine are
        // dropped.
        QTest::newRow("40 characters") << QString(40, 'V') << QString(31, 'V') << QString(31, 'V');
        // The job and the settings hold the server's code page: one byte a letter,
        // and '?' for what it cannot hold.
        QTest::newRow("accented letters")
            << QString(40, QChar(0xE9)) << QString(31, QChar(0xE9)) << QString(31, QChar(0xE9));
        QTest::newRow("outside the code page")
            << QString::fromUtf8("Disc \u65E5\u672C") << "Disc ??"
            << "Disc ??";
    }
    void volumeNameCutOrKept() {
        QFETCH(QString, typed);
        QFETCH(QString, inJob);
        QFETCH(QString, inFile);
        auto dialog = Open(JobWithEverything(Data));
        res::ControlAs<QLineEdit>(dialog.get(), 1023)->setText(typed);
        dialog->OnSet();
        // Compared as bytes, because the field holds single-byte text. An accented letter such as
        // 0xE9 must be exactly one byte, so 31 letters are 31 bytes.
        QCOMPARE(QByteArray::fromStdString(GetField(dialog->Job().Options.VolumeName)),
                 inJob.toLatin1());
        // The line end is part of the search text, so a name stored even one character too long
        // would not match.
        QVERIFY(ReadAll(SettingsPath()).contains(("VolumeName=" + inFile + "\r\n").toLatin1()));
    }

    void textTypedIntoAListChoosesNothing() {
        auto dialog = Open(JobWithEverything(Data));
        // The speed list can be typed into, and this text equals none of its entries.
        dialog->List(1017)->lineEdit()->setText("100x");
        dialog->OnSet();
        // Set still succeeds; the missing choice is stored as -1 in the job and in the file, not
        // as the entry that was chosen before.
        QCOMPARE(dialog->Job().Options.BurnSpeed, -1);
        // Matching the end of the file also fixes the place of the new key, last in [OPTIONS] and
        // directly before the next section.
        QVERIFY(ReadAll(SettingsPath())
                    .endsWith("BurnSpeed=-1\r\n[SHARED_FOLDER]\r\nComputer=\\\\SRV\r\n"));
    }

    void cancelKeepsTheOptionsButNotTheServer_data() {
        QTest::addColumn<bool>("changeServer");
        QTest::newRow("options only") << false;
        QTest::newRow("after Find Server...") << true;
    }
    // Cancel throws away the options, but a server found meanwhile stays, because "Find Server..."
    // stores it in the job and in the file as soon as it is chosen.
    void cancelKeepsTheOptionsButNotTheServer() {
        QFETCH(bool, changeServer);
        const JobDescription job = JobWithEverything(Data);
        auto dialog = Open(job);
        // Two boxes are flipped and the name is replaced so that there is something to discard;
        // without an edit the checks after Cancel would prove nothing.
        dialog->Check(1022)->click();
        dialog->Check(1011)->click();
        res::ControlAs<QLineEdit>(dialog.get(), 1023)->setText("NEW");
        if (changeServer) {
            // The answer has to be ready before the click, since the click opens a modal list and
            // returns only when that is closed. Row 1 is SRV2.
            auto answer = SelectInServerList(1);
            res::ControlAs<QPushButton>(dialog.get(), 1027)->click();
            QVERIFY(answer->Answered());
            QCOMPARE(res::WindowText(res::Control(dialog.get(), 1030)), QString("\\\\SRV2"));
        }
        res::ControlAs<QPushButton>(dialog.get(), 2)->click();
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        // Compares the whole block byte for byte, so the options must still be exactly the copy
        // that was put in; a change to any field is caught without naming the fields.
        QVERIFY(std::memcmp(&dialog->Job().Options, &job.Options, sizeof(JobOptions)) == 0);
        QByteArray expected = kSettings;
        // Just the server line may differ. The options lines must be those of the start in both
        // rows.
        if (changeServer) expected.replace("Computer=\\\\SRV\r\n", "Computer=\\\\SRV2\r\n");
        QCOMPARE(ReadAll(SettingsPath()), expected);
        QCOMPARE(GetField(dialog->Job().Server),
                 std::string(changeServer ? "\\\\SRV2" : "\\\\SRV"));
    }

    // A settings file that cannot be written: the choices hold for now, and the
    // user is told once that they will not last.
    void settingsThatCannotBeWrittenAreTold_data() {
        QTest::addColumn<bool>("findServer");
        QTest::newRow("Set") << false;
        QTest::newRow("Find Server...") << true;
    }
    void settingsThatCannotBeWrittenAreTold() {
        QFETCH(bool, findServer);
        // The file stays readable, so the dialog can still open with its defaults; only the
        // storing fails.
        QVERIFY(QFile::setPermissions(SettingsPath(), QFile::ReadOwner));
        auto dialog = Open(JobWithEverything(Data));
        std::unique_ptr<ModalAnswer> answer;
        if (findServer) {
            answer = SelectInServerList(1);
            res::ControlAs<QPushButton>(dialog.get(), 1027)->click();
            QVERIFY(answer->Answered());
            QCOMPARE(GetField(dialog->Job().Server), std::string("\\\\SRV2"));
        } else {
            dialog->Check(1022)->click();
            dialog->OnSet();
            // The failed write does not keep the dialog open: Set is accepted and the options
            // apply to this job.
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
        }
        QCOMPARE(ui_->Messages().size(), std::size_t(1));
        const std::string expected =
            findServer ? "The server \\\\SRV2 is used now, but the settings file " +
                             services_.settingsPath + " cannot be written"
                       : "The options are used for this job, but the settings file " +
                             services_.settingsPath + " cannot be written";
        // Only the beginning is compared, so the message may go on after these words.
        QCOMPARE(ui_->Messages()[0].text.substr(0, expected.size()), expected);
        QCOMPARE(ReadAll(SettingsPath()), kSettings);
    }

    void browseToAMachineWithoutTheServerChangesNothing() {
        auto dialog = Open(JobWithEverything(Data));
        // The third row exists because this button lists every machine. A search would list just
        // the two that have the server.
        auto answer = SelectInServerList(2);  // WS3
        res::ControlAs<QPushButton>(dialog.get(), 1188)->click();
        QVERIFY(answer->Answered());
        QCOMPARE(ui_->Messages().size(), std::size_t(1));
        QCOMPARE(ui_->Messages()[0].caption, std::string("Not a Varnix Server"));
        // The chosen machine is tested before anything is stored, so the job, the label and the
        // file all still name the old server.
        QCOMPARE(GetField(dialog->Job().Server), std::string("\\\\SRV"));
        QCOMPARE(res::WindowText(res::Control(dialog.get(), 1030)), QString("\\\\SRV"));
        QCOMPARE(ReadAll(SettingsPath()), kSettings);
    }

    void toolTips_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<QString>("tip");
        QTest::newRow("Set") << 1020
                             << "These options will remain set as long as the application is open.";
        QTest::newRow("Delete Folder") << 1011
                                       << "If set, the data that gets transfered to the server "
                                          "will be removed when the job is completed.";
        QTest::newRow("file-system list") << 1012 << "Selects the file system type for a data job.";
        QTest::newRow("volume name") << 1023 << "The volume name is only valid on data jobs.";
        QTest::newRow("Enable Client Notification") << 1175 << "Burn!";
        QTest::newRow("Use merge file") << 1176 << "Print!";
        QTest::newRow("Browse... in the server box") << 1188 << "Discs Ahead:";
        // An empty text here means that the control has no tip.
        QTest::newRow("Mode 2") << 1014 << "";
        QTest::newRow("a label") << 1065 << "";
    }
    void toolTips() {
        QFETCH(int, control);
        QFETCH(QString, tip);
        auto dialog = Open(JobWithEverything(Data));
        // The tip is looked up by position, so the dialog is shown first to let the controls take
        // their places.
        dialog->show();
        QWidget* widget = res::Control(dialog.get(), control);
        // Asks for the tip at the centre of the control, as a mouse pointer resting there would.
        // No tip at all becomes an empty string, which is what the last two rows expect.
        QCOMPARE(res::ToolTipTextAt(dialog.get(), widget->geometry().center()).value_or(QString()),
                 tip);
    }
};

QTEST_MAIN(OptionsDialogTest)
#include "dialogs_options_test.moc"
