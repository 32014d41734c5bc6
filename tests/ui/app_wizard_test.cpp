// The wizard: its start, the screens and the steps between them, the
// questions, closing, the server it starts with and the job files it opens.

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "app/wizard_dlg.h"
#include "controls/hover_button.h"
#include "controls/splash_wnd.h"
#include "dialogs/server_list_dlg.h"
#include "helpers/modal_answer.h"
#include "helpers/scripted_ui.h"
#include "helpers/test_clock.h"
#include "job/handed_files.h"
#include "job/job_file.h"
#include "platform/profile.h"
#include "res/basic_controls.h"
#include "res/dialog_builder.h"
#include "res/menus.h"
#include "scripted_network.h"
#include "server/settings.h"

using namespace varnix;
using namespace varnix::testing;
using platform::Answer;
using platform::Buttons;

namespace {

// Shown on the job-type screen and hidden on the three pages. VerifyJobTypeScreen and VerifyPage
// both walk this list, so a control added to that screen is tested once its id stands here.
constexpr int kJobTypeControls[] = {1117, 1103, 1105, 1104, 1106, 1153,
                                    1195, 1196, 1198, 1197, 1190, 1191};
// The reverse of the list above: hidden on the job-type screen and shown on the pages, except for
// 1107 (Next), which the submit page hides.
constexpr int kNavigationControls[] = {1122, 1123, 1107, 1101, 1021};

// Compared letter by letter with what the wizard asks, so a change to its wording has to be made
// here too.
const char* const kStartOverQuestion =
    "Do you want to save your job before starting over?\nClick \"Yes\" to save your job and "
    "start over.\nClick \"No\" to start over without saving your job.\nClick \"Cancel\" to "
    "continue with your present job";
const char* const kQuitQuestion = "\nDo you want to save your job before quitting?\n";

// The wizard with the About box and the start-up search counted instead of run.
class TestWizard : public CWizardDlg {
  public:
    using CWizardDlg::CWizardDlg;

    // Counts calls, so a test can tell that the box was asked for without a modal window to close.
    int aboutBoxes = 0;
    int searches = 0;
    // Chooses between the base class's search and the prepared searchResult. With neither set, the
    // search ends as if nothing had been chosen.
    bool realSearch = false;
    std::optional<std::string> searchResult;

  protected:
    std::optional<std::string> RunServerSearch() override {
        // Counted before the choice, so real and prepared searches both show in the number.
        ++searches;
        return realSearch ? CWizardDlg::RunServerSearch() : searchResult;
    }
    void RunAboutBox() override { ++aboutBoxes; }
};

// Asks isHidden and not isVisible, so the control's own state counts even while its window is not
// on the screen. A control that does not exist is reported as not shown, so a check for "not
// shown" also passes for an unknown id.
bool Shown(QWidget* wizard, int id) {
    QWidget* control = res::Control(wizard, id);
    return control && !control->isHidden();
}

}  // namespace

// Walks a TestWizard through its screens by clicks and direct calls, with the user's answers, the
// clock and the network scripted. After a step, VerifyJobTypeScreen or VerifyPage checks the whole
// window and the test checks the jobs and files. Answers and file names must be queued before the
// step that asks for them, and start-up settings must be made before show(), which does the
// start-up work. The page ids are 139 for the files, 140 for the print file and 141 for
// submitting.
class WizardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ScriptedUi> ui_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<ScriptedNetwork> network_;
    // Points into the helpers above without owning them. init fills it again for each test, and a
    // test that needs another service changes it before making its wizard.
    WizardServices services_;
    std::string settings_;

    // Made but not shown, so a test can still set a start job, start files or a search result.
    // They take effect in show().
    std::unique_ptr<TestWizard> MakeWizard() { return std::make_unique<TestWizard>(services_); }

    // A started wizard on the screen (offscreen), its start waits forgotten.
    std::unique_ptr<TestWizard> StartedWizard() {
        auto wizard = MakeWizard();
        wizard->show();
        // The start waits 700 ms through the clock. Forgetting that leaves later checks with the
        // waits of the step under test, such as the 1000 ms of closing.
        clock_->Clear();
        return wizard;
    }

    // Saves a job file with a server and client that differ from those of the test's settings
    // (\\SRV1 and DESK7), so a loaded value can be told from the wizard's own. An empty path comes
    // back when saving fails.
    std::string WriteJob(const char* name, std::int32_t type, const Files& files,
                         const char* jobId = "Saved") {
        JobDescription job = ZeroJob();
        Files none;
        // The reset fills in the defaults, and the fields below are then set over them.
        ResetJob(job, none, settings_);
        job.JobType = type;
        SetField(job.JobID, jobId);
        SetField(job.Server, "\\\\ELSEWHERE");
        SetField(job.ShareFolder, kShareFolder);
        SetField(job.ClientID, "OTHERPC");
        std::string path = dir_->filePath(name).toStdString();
        // A user of its own, so that a message from this saving does not count among those the
        // test checks in ui_.
        ScriptedUi quiet;
        if (!SaveJobFileTo(path, job, files, quiet)) return {};
        return path;
    }

    std::string StoredServer() {
        // The default "(none)" makes a missing key differ from a key with an empty value.
        return platform::GetProfileString("SHARED_FOLDER", "Computer", "(none)", 256, settings_);
    }

    // Checks the screen and not CurrentPageId, because the id keeps the last page's value after
    // going back. A failed check leaves this helper but not the calling test, which runs on and is
    // still marked as failed.
    void VerifyJobTypeScreen(CWizardDlg& wizard) {
        for (int id : kJobTypeControls)
            QVERIFY2(Shown(&wizard, id), qPrintable(QString::number(id)));
        for (int id : kNavigationControls)
            QVERIFY2(!Shown(&wizard, id), qPrintable(QString::number(id)));
        QCOMPARE(wizard.windowTitle(), QString("Choose your job type..."));
        // The casts give the three different page classes one common type, which the braced list
        // of the loop needs.
        for (CWizardPage* page : {static_cast<CWizardPage*>(&wizard.FilesPage()),
                                  static_cast<CWizardPage*>(&wizard.PrintPage()),
                                  static_cast<CWizardPage*>(&wizard.SubmitPage())}) {
            QVERIFY(page->isHidden());
        }
    }

    // Checks everything that depends on the current page: the id, the visible page, the window
    // title, the accessible name and the controls around it. The title is passed in because the
    // submit page has two, "Burn!" and "Print!".
    void VerifyPage(CWizardDlg& wizard, int pageId, const char* title) {
        QCOMPARE(wizard.CurrentPageId(), pageId);
        QVERIFY(!wizard.GetPageById(pageId)->isHidden());
        QCOMPARE(wizard.windowTitle(), QString(title));
        // The page is announced by the step's title.
        QAccessibleInterface* page =
            QAccessible::queryAccessibleInterface(wizard.GetPageById(pageId));
        QCOMPARE(page->text(QAccessible::Name), QString(title));
        for (int id : kJobTypeControls)
            QVERIFY2(!Shown(&wizard, id), qPrintable(QString::number(id)));
        for (int id : {1122, 1123, 1101, 1021}) QVERIFY(Shown(&wizard, id));
        // The submit page is the last step, so it has no Next.
        QCOMPARE(Shown(&wizard, 1107), pageId != 141);
        // The server and Get Status stay on every screen.
        for (int id : {1147, 1028, 1031}) QVERIFY(Shown(&wizard, id));
    }

    // A data job with two files, on the submit page.
    std::unique_ptr<TestWizard> WizardOnSubmitPage() {
        // Loading a data job opens the files page, and the two Nexts then go 139, 140, 141. The
        // job is named "Saved" and belongs to \\ELSEWHERE, which later checks rely on.
        auto wizard = StartedWizard();
        wizard->LoadJob(WriteJob("two.qjb", Data, {"/data/a.txt", "/data/dir"}));
        wizard->OnNext();
        wizard->OnNext();
        return wizard;
    }

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        // Server folders are looked up below this one: \\SRV1 becomes network/SRV1 in the
        // temporary directory.
        qputenv("VARNIX_NETWORK_ROOT", dir_->filePath("network").toLocal8Bit());
        ui_ = std::make_unique<ScriptedUi>();
        clock_ = std::make_unique<TestClock>();
        network_ = std::make_unique<ScriptedNetwork>();
        settings_ = dir_->filePath("VarnixClient.ini").toStdString();
        // With a server stored, the start takes it and runs no search. Tests of the search remove
        // this file first.
        platform::WriteProfileString("SHARED_FOLDER", "Computer", "\\\\SRV1", settings_);
        services_ = {};
        services_.ui = ui_.get();
        services_.clock = clock_.get();
        services_.network = network_.get();
        services_.settingsPath = settings_;
        services_.startThread = RunAtOnce();
        // A fixed name, so the client ID and the names of submitted job files do not depend on the
        // machine running the test.
        services_.computerName = [] { return std::optional<std::string>("DESK7"); };
        EnableSplash(false);
    }

    // Runs after a failed test as well, so a splash window left open by one test is not found by
    // the next one's CSplashWnd::Shown().
    void cleanup() {
        if (CSplashWnd* splash = CSplashWnd::Shown()) splash->HideSplashWindow();
        EnableSplash(false);
    }

    void startShowsTheJobTypeScreenAndTheSplash() {
        // Switched on before the wizard is shown, since init turned it off for all tests.
        EnableSplash(true);
        auto wizard = MakeWizard();
        wizard->show();

        VerifyJobTypeScreen(*wizard);
        QCOMPARE(wizard->CurrentPageId(), 0);
        QVERIFY(CSplashWnd::Shown());
        QCOMPARE(CSplashWnd::Shown()->DurationMs(), 2500);
        // The wait is read from the test clock's record, so its length is checked exactly.
        QCOMPARE(clock_->Sleeps(), std::vector<int>({700}));
        QVERIFY(ui_->Messages().empty());

        // Where a new job's values come from: the client from the computer name, the server from
        // the settings file, and the rest from the defaults.
        QCOMPARE(GetField(wizard->Job().ClientID), std::string("DESK7"));
        QCOMPARE(GetField(wizard->Job().Server), std::string("\\\\SRV1"));
        QCOMPARE(GetField(wizard->Job().ShareFolder), std::string("\\VarnixJobsNW\\"));
        QCOMPARE(wizard->Job().Importance, 4);
        QCOMPARE(wizard->Job().Copies, 1);
        QCOMPARE(res::WindowText(res::Control(wizard.get(), 1028)), QString("\\\\SRV1"));
        QCOMPARE(res::WindowText(res::Control(wizard.get(), 1147)), QString("Server"));
        // Joined from the job's server, its share folder and the status file: \\SRV1, then
        // \VarnixJobsNW\, then Status\QZSTATUS.TXT.
        QCOMPARE(wizard->StatusFilePath(),
                 std::string("\\\\SRV1\\VarnixJobsNW\\Status\\QZSTATUS.TXT"));
        QCOMPARE(wizard->searches, 0);
        // The options the reset wrote back, and the server, are in the settings file.
        QCOMPARE(StoredServer(), std::string("\\\\SRV1"));
        // init wrote the server and nothing else, so a value found here was written by the start.
        QCOMPARE(platform::GetProfileString("OPTIONS", "DeleteFolder", "", 16, settings_),
                 std::string("TRUE"));
        // Descriptions are put on and show only while the pointer is over their button.
        QCOMPARE(res::WindowText(res::Control(wizard.get(), 1194)),
                 QString("A data job is used to write data from the hard disc to a CD/DVD."));
        // The description that belongs to each button, by its id. 1103 has 1194 and 1117 has 1192.
        QCOMPARE(wizard->Button(1103)->CompanionWindow(), res::Control(wizard.get(), 1194));
        QCOMPARE(wizard->Button(1117)->CompanionWindow(), res::Control(wizard.get(), 1192));
        QVERIFY(!Shown(wizard.get(), 1194));
        // Next has its picture ready although this screen hides the button.
        QVERIFY(!wizard->Button(1107)->CurrentPicture().isNull());
        QCOMPARE(wizard->palette().color(QPalette::Window), QColor(236, 233, 216));
    }

    void computerNameMissingGivesUnknown() {
        // The service can fail to give a name. The client ID is then a fixed word and not an empty
        // field.
        services_.computerName = [] { return std::optional<std::string>(); };
        auto wizard = StartedWizard();
        QCOMPARE(GetField(wizard->Job().ClientID), std::string("Unknown"));
    }

    // Three of the types open the files page. Print Only has no files to add and goes straight to
    // page 140.
    void jobTypeButtonsEnterTheirPage_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("title");
        QTest::newRow("Data") << 1103 << int(Data) << 139 << "Add your files to the job...";
        QTest::newRow("Audio") << 1105 << int(Audio) << 139 << "Add your files to the job...";
        QTest::newRow("Image") << 1104 << int(Image) << 139 << "Add your files to the job...";
        QTest::newRow("Print Only")
            << 1106 << int(PrintOnly) << 140 << "Add a print file to the job...";
    }
    void jobTypeButtonsEnterTheirPage() {
        QFETCH(int, button);
        QFETCH(int, type);
        QFETCH(int, page);
        QFETCH(QString, title);
        auto wizard = StartedWizard();
        wizard->Button(button)->click();
        VerifyPage(*wizard, page, qPrintable(title));
        // The type has to arrive in two places, the wizard's job and the copy the page works on.
        QCOMPARE(wizard->Job().JobType, type);
        const JobDescription& pageJob =
            page == 139 ? wizard->FilesPage().Job() : wizard->PrintPage().Job();
        QCOMPARE(pageJob.JobType, type);
        QCOMPARE(GetField(pageJob.ClientID), std::string("DESK7"));
        // A new job has nothing to burn yet; the print page always goes on.
        QCOMPARE(wizard->Button(1107)->isEnabled(), page == 140);
    }

    void aButtonWithoutItsPictureStillWorks() {
        auto wizard = StartedWizard();
        CHoverButton* data = wizard->Button(1103);
        // No pictures exist under these ids, so the button is left with its text and must still
        // react to a click.
        data->SetBitmaps(9991, 9992, 9993);
        QVERIFY(data->CurrentPicture().isNull());
        QCOMPARE(data->text(), QString("Data"));
        data->click();
        QCOMPARE(wizard->CurrentPageId(), 139);
    }

    // Goes forward, back and forward again, changing a field on the print page and another on the
    // submit page. Each change must survive the steps after it until the job-type screen is
    // reached, where the job is dropped.
    void nextAndBackCarryTheJobAndItsFiles() {
        auto wizard = StartedWizard();
        QVERIFY(wizard->LoadJob(WriteJob("two.qjb", Data, {"/data/a.txt", "/data/dir"})));
        VerifyPage(*wizard, 139, "Add your files to the job...");
        // The rows come in slices of the event loop's turns.
        QTRY_COMPARE(wizard->FilesPage().Items(), Files({"/data/a.txt", "/data/dir"}));
        QVERIFY(wizard->Button(1107)->isEnabled());

        wizard->Button(1107)->click();
        VerifyPage(*wizard, 140, "Add a print file to the job...");
        // On Next the page's rows become the wizard's file list, and the job's count follows: two
        // rows, FileCount 2.
        QCOMPARE(wizard->FileList(), Files({"/data/a.txt", "/data/dir"}));
        QCOMPARE(wizard->PrintPage().Job().FileCount, 2);

        // Back to the files page: the same files again.
        SetField(wizard->PrintPage().Job().LabelText, "typed on the print page");
        // Back carries the job as well, so the label set on the print page is found in the files
        // page's job below.
        wizard->Button(1101)->click();
        VerifyPage(*wizard, 139, "Add your files to the job...");
        QTRY_COMPARE(wizard->FilesPage().Items(), Files({"/data/a.txt", "/data/dir"}));
        QCOMPARE(GetField(wizard->FilesPage().Job().LabelText),
                 std::string("typed on the print page"));

        wizard->OnNext();
        wizard->OnNext();
        VerifyPage(*wizard, 141, "Burn!");
        QCOMPARE(GetField(wizard->SubmitPage().Job().LabelText),
                 std::string("typed on the print page"));
        // The loaded job goes to its own server, the one whose state is tested.
        QCOMPARE(wizard->SubmitPage().StatusFilePath(),
                 std::string("\\\\ELSEWHERE\\VarnixJobsNW\\Status\\QZSTATUS.TXT"));

        // Back from the submit page: the print page with Next shown and enabled.
        wizard->SubmitPage().Job().Copies = 7;
        // Copies was set to 7 in the submit page's job, and the step back must bring it to the
        // print page.
        wizard->Button(1101)->click();
        VerifyPage(*wizard, 140, "Add a print file to the job...");
        QVERIFY(wizard->Button(1107)->isEnabled());
        QCOMPARE(wizard->PrintPage().Job().Copies, 7);

        // Back twice: the job-type screen with a new job.
        wizard->OnBack();
        // The first step back led to the files page. This one leaves the pages, which resets the
        // job.
        wizard->OnBack();
        VerifyJobTypeScreen(*wizard);
        // The id stays at 139 although no page is shown. A value of 0 is found when no page has
        // been opened yet, so the id alone does not tell that the job-type screen is up.
        QCOMPARE(wizard->CurrentPageId(), 139);
        QVERIFY(wizard->FileList().empty());
        // The 7 copies and the name are gone, and the reset job has its defaults again.
        QCOMPARE(wizard->Job().Copies, 1);
        QCOMPARE(GetField(wizard->Job().JobID), std::string());
        QCOMPARE(wizard->Job().JobType, int(Data));
        QVERIFY(ui_->Messages().empty());
    }

    // A typed image path the job cannot hold whole is said, and Next stays on
    // the files page with the path there to mend.
    void nextStaysWithAnImagePathTheJobCannotHold() {
        auto wizard = StartedWizard();
        wizard->OnJobType(Image);
        // "/data/" is 6 characters and 254 more make 260, one more than the job's image field can
        // hold.
        const std::string path = "/data/" + std::string(260 - 6, 'p');
        QWidget* field = res::Control(&wizard->FilesPage(), CFilesPage::kImageField);
        res::SetWindowText(field, QString::fromStdString(path));
        wizard->Button(1107)->click();
        VerifyPage(*wizard, 139, "Add your files to the job...");
        // The field still has all 260 characters. The path is neither cut nor cleared, so the user
        // can shorten it.
        QCOMPARE(res::WindowText(field).toStdString(), path);
        QCOMPARE(ui_->Messages().size(), std::size_t(1));
        QCOMPARE(ui_->Messages()[0].caption, std::string("Error"));

        // Without its first character the path has 259, the longest that fits, and arrives whole
        // in the print page's job.
        res::SetWindowText(field, QString::fromStdString(path.substr(1)));
        wizard->Button(1107)->click();
        VerifyPage(*wizard, 140, "Add a print file to the job...");
        QCOMPARE(GetField(wizard->PrintPage().Job().ImageFile), path.substr(1));
    }

    // A print-only job passes through two pages, 140 and 141, and its submit page has the title
    // "Print!". Back from the print page therefore leads to the job-type screen and not to the
    // files page.
    void printOnlyGoesBackToTheJobTypeScreen() {
        auto wizard = StartedWizard();
        wizard->OnPrintOnly();
        wizard->OnNext();
        VerifyPage(*wizard, 141, "Print!");
        wizard->OnBack();
        VerifyPage(*wizard, 140, "Add a print file to the job...");
        SetField(wizard->PrintPage().Job().LabelText, "label");
        wizard->OnBack();
        VerifyJobTypeScreen(*wizard);
        // Leaving the pages resets the job: the label is empty and the type is Data again, though
        // a print-only job was in hand.
        QCOMPARE(GetField(wizard->Job().LabelText), std::string());
        QCOMPARE(wizard->Job().JobType, int(Data));
    }

    // Called directly, since the buttons for both are hidden on this screen. Neither call may open
    // a page or change the id from 0.
    void nextAndBackDoNothingOnTheJobTypeScreen() {
        auto wizard = StartedWizard();
        wizard->OnNext();
        wizard->OnBack();
        VerifyJobTypeScreen(*wizard);
        QCOMPARE(wizard->CurrentPageId(), 0);
    }

    // Before the submit page the question is whether to drop the job, not to save it.
    void startOverBeforeTheSubmitPageDropsTheJobOnYes_data() {
        // How often to press Next after loading. The loaded data job opens on the files page, so 0
        // stays there and 1 reaches the print page.
        QTest::addColumn<int>("nexts");
        QTest::newRow("files page") << 0;
        QTest::newRow("print page") << 1;
    }
    void startOverBeforeTheSubmitPageDropsTheJobOnYes() {
        QFETCH(int, nexts);
        auto wizard = StartedWizard();
        wizard->LoadJob(WriteJob("two.qjb", Data, {"/data/a.txt"}));
        for (int i = 0; i < nexts; ++i) wizard->OnNext();
        // Queued first, because the question is asked and answered within the click.
        ui_->QueueAnswer(Answer::Yes);
        wizard->Button(1123)->click();
        QCOMPARE(ui_->Messages().size(), std::size_t(1));
        QCOMPARE(ui_->LastText(), std::string("Start a new job?\nThe files, label and settings "
                                              "of this job will be dropped."));
        // Yes here means dropping the job, so no save dialog may appear, unlike on the submit
        // page.
        QVERIFY(ui_->FileDialogs().empty());
        VerifyJobTypeScreen(*wizard);
        QVERIFY(wizard->FileList().empty());
        QCOMPARE(GetField(wizard->Job().JobID), std::string());
    }

    void startOverOnTheSubmitPage_data() {
        // On the submit page Yes saves and then starts over, No starts over at once, and Cancel
        // leaves everything as it was.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveAsked");
        QTest::addColumn<bool>("startedOver");
        QTest::newRow("Yes") << int(Answer::Yes) << true << true;
        QTest::newRow("No") << int(Answer::No) << false << true;
        QTest::newRow("Cancel") << int(Answer::Cancel) << false << false;
    }
    void startOverOnTheSubmitPage() {
        QFETCH(int, answer);
        QFETCH(bool, saveAsked);
        QFETCH(bool, startedOver);
        auto wizard = WizardOnSubmitPage();
        ui_->QueueAnswer(Answer(answer));
        // The save dialog, when it comes, is cancelled: starting over goes on all the same.
        wizard->OnStartOver();

        QCOMPARE(ui_->Messages().size(), std::size_t(1));
        QCOMPARE(ui_->Messages()[0].text, std::string(kStartOverQuestion));
        QCOMPARE(ui_->Messages()[0].caption, std::string("Alert"));
        QCOMPARE(ui_->Messages()[0].buttons, Buttons::YesNoCancel);
        QCOMPARE(ui_->FileDialogs().size(), std::size_t(saveAsked ? 1 : 0));
        // The suggested name is the job's ID with the extension added: "Saved" gives "Saved.qjb".
        if (saveAsked) QCOMPARE(ui_->FileDialogs()[0].titleOrName, std::string("Saved.qjb"));
        if (startedOver) {
            VerifyJobTypeScreen(*wizard);
            QVERIFY(wizard->FileList().empty());
        } else {
            // Cancel keeps the page, the file list and the job's name.
            VerifyPage(*wizard, 141, "Burn!");
            QCOMPARE(wizard->FileList(), Files({"/data/a.txt", "/data/dir"}));
            QCOMPARE(GetField(wizard->SubmitPage().Job().JobID), std::string("Saved"));
        }
    }

    // Before the submit page New Job asks only when it would drop something,
    // and keeps the job unless told Yes.
    void startOverBeforeTheSubmitPage_data() {
        QTest::addColumn<QString>("held");  // what the page holds
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        // These words pick the state built in the test body. The two rows holding nothing expect
        // no question, and the others expect one.
        QTest::newRow("empty files page") << "nothing" << int(Answer::Yes) << false;
        QTest::newRow("files, No") << "files" << int(Answer::No) << true;
        QTest::newRow("files, Yes") << "files" << int(Answer::Yes) << true;
        QTest::newRow("image path typed") << "image" << int(Answer::No) << true;
        QTest::newRow("empty print page") << "print only" << int(Answer::Yes) << false;
        QTest::newRow("label typed") << "label" << int(Answer::No) << true;
        QTest::newRow("files on the print page") << "files, print" << int(Answer::No) << true;
    }
    void startOverBeforeTheSubmitPage() {
        QFETCH(QString, held);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        auto wizard = StartedWizard();
        if (held == "files" || held == "files, print") {
            QVERIFY(wizard->LoadJob(WriteJob("two.qjb", Data, {"/data/a.txt", "/data/dir"})));
            // One step on, so the files have left the page's rows and are in the wizard's list
            // when the question is due.
            if (held == "files, print") wizard->OnNext();
        } else if (held == "image") {
            wizard->OnJobType(Image);
            res::SetWindowText(res::Control(&wizard->FilesPage(), CFilesPage::kImageField),
                               "/data/disc.iso");
        } else if (held == "nothing") {
            // Opens the files page and adds nothing, so there is no work to lose.
            wizard->OnJobType(Data);
        } else {
            // Serves two rows: "print only" leaves the page empty, while "label" types a text into
            // it.
            wizard->OnPrintOnly();
            if (held == "label")
                res::SetWindowText(res::Control(&wizard->PrintPage(), CPrintPage::kLabelText),
                                   "Summer party");
        }
        // Noted before the question, to check that No leaves the user on the same page.
        const int page = wizard->CurrentPageId();
        // Queued for the rows without a question as well. An answer left over there goes with ui_,
        // which init replaces before the next row.
        ui_->QueueAnswer(Answer(answer));
        wizard->OnStartOver();
        QCOMPARE(ui_->Messages().size(), std::size_t(asked ? 1 : 0));
        if (asked) {
            QCOMPARE(ui_->Messages()[0].caption, std::string("Alert"));
            QCOMPARE(ui_->Messages()[0].buttons, Buttons::YesNo);
        }
        // A new job follows both from a Yes and from having had nothing to ask about.
        if (Answer(answer) == Answer::Yes || !asked) {
            VerifyJobTypeScreen(*wizard);
            QVERIFY(wizard->FileList().empty());
        } else {
            QCOMPARE(wizard->CurrentPageId(), page);
            QVERIFY(wizard->PrintPage().isVisible() || wizard->FilesPage().isVisible());
            // Where the files are depends on the page: in the wizard's list after Next, in the
            // page's rows before it. Either shows that they were kept.
            if (held.startsWith("files"))
                QVERIFY(!wizard->FileList().empty() || wizard->FilesPage().RowCounter() > 0);
        }
    }

    void startOverSavesTheJobWhenAskedTo() {
        auto wizard = WizardOnSubmitPage();
        const std::string saved = dir_->filePath("again.qjb").toStdString();
        // Two answers in the order they are needed: Yes to the question, then the path for the
        // save dialog that follows.
        ui_->QueueAnswer(Answer::Yes);
        ui_->QueueFile(saved);
        wizard->OnStartOver();
        VerifyJobTypeScreen(*wizard);

        // Reads the file back into an empty job. Finding the name and both files in it shows that
        // the job was saved before starting over emptied it.
        JobDescription job = ZeroJob();
        Files files;
        ScriptedUi quiet;
        QVERIFY(LoadJobFile(saved, job, files, quiet));
        QCOMPARE(GetField(job.JobID), std::string("Saved"));
        QCOMPARE(files, Files({"/data/a.txt", "/data/dir"}));
    }

    // Every way of saving from the submit page saves what it shows.
    void savingTakesWhatWasTyped_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Save...") << "save";
        QTest::newRow("Start Over, Yes") << "start over";
        QTest::newRow("close, Yes") << "close";
    }
    void savingTakesWhatWasTyped() {
        QFETCH(QString, how);
        auto wizard = WizardOnSubmitPage();
        CSubmitPage& page = wizard->SubmitPage();
        // The values go into the controls and not into the job, so saving has to collect them from
        // the page first.
        res::SetWindowText(res::Control(&page, CSubmitPage::kJobName), "Brochure");
        res::SetWindowText(res::Control(&page, CSubmitPage::kPriority), "2");
        res::SetWindowText(res::Control(&page, CSubmitPage::kCopies), "25");
        const std::string saved = dir_->filePath("typed.qjb").toStdString();
        // Meant for the question that starting over and closing ask before they save.
        ui_->QueueAnswer(Answer::Yes);
        ui_->QueueFile(saved);
        if (how == "save") {
            res::ControlAs<QPushButton>(&page, CSubmitPage::kSaveButton)->click();
        } else if (how == "start over") {
            wizard->OnStartOver();
        } else {
            wizard->close();
        }

        QCOMPARE(ui_->FileDialogs().size(), std::size_t(1));
        // The suggested name already follows the typed job name, not the "Saved" the job was
        // loaded with.
        QCOMPARE(ui_->FileDialogs()[0].titleOrName, std::string("Brochure.qjb"));
        JobDescription job = ZeroJob();
        Files files;
        ScriptedUi quiet;
        QVERIFY(LoadJobFile(saved, job, files, quiet));
        // Text typed as "2" and "25" is in the file as the numbers 2 and 25, and the file list is
        // saved with it.
        QCOMPARE(GetField(job.JobID), std::string("Brochure"));
        QCOMPARE(job.Importance, 2);
        QCOMPARE(job.Copies, 25);
        QCOMPARE(files, Files({"/data/a.txt", "/data/dir"}));
    }

    // Asked to save a job whose priority cannot be, the user stays to mend it.
    void saveQuestionWithABadCountStays() {
        auto wizard = WizardOnSubmitPage();
        // Above the highest priority allowed, 9, so the page's values cannot be taken into the
        // job.
        res::SetWindowText(res::Control(&wizard->SubmitPage(), CSubmitPage::kPriority), "12");
        ui_->QueueAnswer(Answer::Yes);
        wizard->OnStartOver();
        QCOMPARE(ui_->LastText(), std::string("Please enter an integer between 0 and 9."));
        // The check comes before the save dialog, and its failure also stops the starting over.
        // Otherwise the job would be lost without having been saved.
        QVERIFY(ui_->FileDialogs().empty());
        VerifyPage(*wizard, 141, "Burn!");
        QCOMPARE(wizard->FileList(), Files({"/data/a.txt", "/data/dir"}));
    }

    // The server the window shows is the one whose state is tested and the one
    // the job goes to: a loaded job's own, and after Start Over the current one.
    void shownServerIsWhereTheJobGoes() {
        // Writes a status file where the wizard will look for that server's: SRV1 gives
        // network/SRV1/VarnixJobsNW/Status/QZSTATUS.TXT in the temporary directory.
        const auto writeStatus = [this](const char* server, const char* state) {
            const QString folder = dir_->filePath(QString("network/%1/VarnixJobsNW").arg(server));
            QDir().mkpath(folder + "/Status");
            QFile file(folder + "/Status/QZSTATUS.TXT");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("[System]\r\nSystemStatus=") + state + "\r\n");
        };
        // The two servers are given different states, so whether the offline question comes up
        // tells which one was tested.
        writeStatus("SRV1", "Idle");
        writeStatus("ELSEWHERE", "Offline");
        const auto shown = [](CWizardDlg& wizard) {
            return res::WindowText(res::Control(&wizard, 1028)).toStdString();
        };
        auto wizard = StartedWizard();

        // Loaded: the job's own server everywhere, its offline state asked about.
        QVERIFY(wizard->LoadJob(WriteJob("there.qjb", PrintOnly, {}, "There")));
        QCOMPARE(shown(*wizard), std::string("\\\\ELSEWHERE"));
        // A print-only job opens on page 140, so a single Next reaches the submit page.
        wizard->OnNext();
        QCOMPARE(wizard->SubmitPage().StatusFilePath(),
                 std::string("\\\\ELSEWHERE\\VarnixJobsNW\\Status\\QZSTATUS.TXT"));
        // Refusing the offline server makes OnPrint return false.
        ui_->QueueAnswer(Answer::No);
        QVERIFY(!wizard->SubmitPage().OnPrint());
        QCOMPARE(ui_->LastText(), std::string("The server \\\\ELSEWHERE is offline.  Are you "
                                              "sure you want to submit this job to it?"));

        // Started over: the current server and this computer again.
        ui_->QueueAnswer(Answer::No);
        wizard->OnStartOver();
        VerifyJobTypeScreen(*wizard);
        // Starting over drops the loaded job's server. The label, the current server, the status
        // path and the new job must all change back together, or the window would name one server
        // and the job would go to another.
        QCOMPARE(shown(*wizard), std::string("\\\\SRV1"));
        QCOMPARE(wizard->CurrentServer(), std::string("\\\\SRV1"));
        QCOMPARE(wizard->StatusFilePath(),
                 std::string("\\\\SRV1\\VarnixJobsNW\\Status\\QZSTATUS.TXT"));
        QCOMPARE(GetField(wizard->Job().Server), std::string("\\\\SRV1"));
        QCOMPARE(GetField(wizard->Job().ClientID), std::string("DESK7"));
        wizard->OnPrintOnly();
        SetField(wizard->PrintPage().Job().LabelText, "Label");
        wizard->OnNext();
        CSubmitPage& page = wizard->SubmitPage();
        QCOMPARE(GetField(page.Job().Server), std::string("\\\\SRV1"));
        QCOMPARE(page.StatusFilePath(), wizard->StatusFilePath());
        ui_->Clear();
        // SRV1 is idle, so the job goes through without an answer being queued.
        QVERIFY(page.OnPrint());
        // The submitted file is named after the client, DESK7, and lies in the share folder of the
        // server shown. The check after it makes sure that nothing was sent to the loaded job's
        // server.
        QVERIFY(QFile::exists(dir_->filePath("network/SRV1/VarnixJobsNW/DESK7_Job0.jrq")));
        QVERIFY(!QDir(dir_->filePath("network/ELSEWHERE/VarnixJobsNW"))
                     .entryList({"*.jrq"}, QDir::Files)
                     .size());
        // Working on a job for another server has not replaced the stored one.
        QCOMPARE(StoredServer(), std::string("\\\\SRV1"));
    }

    void closeWithoutQuestionBeforeTheSubmitPage_data() {
        // -1 loads no job and stays on the job-type screen. From 0 on, a job is loaded and Next is
        // pressed that many times.
        QTest::addColumn<int>("nexts");
        QTest::newRow("job-type screen") << -1;
        QTest::newRow("files page") << 0;
        QTest::newRow("print page") << 1;
    }
    void closeWithoutQuestionBeforeTheSubmitPage() {
        QFETCH(int, nexts);
        auto wizard = StartedWizard();
        if (nexts >= 0) {
            wizard->LoadJob(WriteJob("one.qjb", Data, {"/data/a.txt"}));
            for (int i = 0; i < nexts; ++i) wizard->OnNext();
        }
        QVERIFY(!wizard->close() || true);
        QVERIFY(ui_->Messages().empty());
        QVERIFY(!wizard->isVisible());
        QCOMPARE(wizard->result(), int(QDialog::Rejected));
        // One wait of 1000 ms belongs to closing. The 700 ms of the start were forgotten in
        // StartedWizard.
        QCOMPARE(clock_->Sleeps(), std::vector<int>({1000}));
        // The pages' windows went with the wizard's.
        QVERIFY(!wizard->FilesPage().IsWindowCreated());
        QVERIFY(!wizard->SubmitPage().IsWindowCreated());
    }

    // Yes closes the wizard even though no file name is queued and the save dialog is thus
    // cancelled. Cancel is the one answer that keeps it open.
    void closeOnTheSubmitPageAsks_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("Yes") << int(Answer::Yes) << true;
        QTest::newRow("No") << int(Answer::No) << true;
        QTest::newRow("Cancel") << int(Answer::Cancel) << false;
    }
    void closeOnTheSubmitPageAsks() {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        auto wizard = WizardOnSubmitPage();
        ui_->QueueAnswer(Answer(answer));
        wizard->close();

        QCOMPARE(ui_->Messages().size(), std::size_t(1));
        QCOMPARE(ui_->Messages()[0].text, std::string(kQuitQuestion));
        QCOMPARE(ui_->Messages()[0].caption, std::string("Alert"));
        QCOMPARE(ui_->Messages()[0].buttons, Buttons::YesNoCancel);
        // The save dialog comes after Yes and after neither of the other answers.
        QCOMPARE(ui_->FileDialogs().size(), std::size_t(answer == int(Answer::Yes) ? 1 : 0));
        QCOMPARE(wizard->isVisible(), !closed);
        // The closing wait happens when the wizard really closes. After Cancel there must be none.
        QCOMPARE(clock_->Sleeps(), closed ? std::vector<int>({1000}) : std::vector<int>());
        if (!closed) {
            VerifyPage(*wizard, 141, "Burn!");
            QCOMPARE(GetField(wizard->SubmitPage().Job().JobID), std::string("Saved"));
            QCOMPARE(wizard->FileList(), Files({"/data/a.txt", "/data/dir"}));
        }
    }

    // Starting over shows the job-type screen but leaves the submit page as the last one shown.
    // Closing goes by that and still asks its question.
    void closeAsksWhileTheSubmitPageWasTheLastShown() {
        auto wizard = WizardOnSubmitPage();
        ui_->QueueAnswer(Answer::No);
        wizard->OnStartOver();
        VerifyJobTypeScreen(*wizard);
        // Forgets the start-over question, so the text checked below can only come from closing.
        ui_->Clear();
        ui_->QueueAnswer(Answer::Cancel);
        wizard->close();
        QCOMPARE(ui_->LastText(), std::string(kQuitQuestion));
        QVERIFY(wizard->isVisible());
    }

    void closeFromTheSystemMenu() {
        auto wizard = StartedWizard();
        // The caller owns the menu it gets, so it is held in a smart pointer.
        std::unique_ptr<QMenu> menu(res::SystemMenu(wizard.get()));
        QVERIFY(menu);
        for (QAction* action : menu->actions()) {
            // Found by its text, as its place in the menu is not fixed here. The entry must close
            // the wizard in the usual way, with the same wait.
            if (action->text() == "&Close") action->trigger();
        }
        QVERIFY(!wizard->isVisible());
        QCOMPARE(clock_->Sleeps(), std::vector<int>({1000}));
    }

    // Qt's dialogs reject on Escape by default, which would close the wizard and lose the job. The
    // key must do nothing on the job-type screen and on the submit page alike.
    void escapeNeverCloses() {
        auto wizard = StartedWizard();
        QTest::keyClick(wizard.get(), Qt::Key_Escape);
        QVERIFY(wizard->isVisible());

        wizard->LoadJob(WriteJob("one.qjb", Data, {"/data/a.txt"}));
        wizard->OnNext();
        wizard->OnNext();
        // With the focus in the job name on the submit page, and on the wizard itself.
        auto* name = res::ControlAs<QLineEdit>(&wizard->SubmitPage(), 1010);
        QVERIFY(name);
        name->setFocus();
        // Sent to the text field, to a button and to the wizard itself, because a key that a child
        // does not use is passed on to its parent and can reach the dialog that way.
        QTest::keyClick(name, Qt::Key_Escape);
        QTest::keyClick(wizard->Button(1101), Qt::Key_Escape);
        QTest::keyClick(wizard.get(), Qt::Key_Escape);
        QVERIFY(wizard->isVisible());
        QCOMPARE(wizard->CurrentPageId(), 141);
        // No question and no wait: Escape must not even begin to close the wizard.
        QVERIFY(ui_->Messages().empty());
        QVERIFY(clock_->Sleeps().empty());
    }

    void aboutFromTheLogoAndTheSystemMenu() {
        auto wizard = StartedWizard();
        // The logo is a static control and not a button, so the test sends it a real mouse click.
        auto* logo = res::ControlAs<res::StaticControl>(wizard.get(), 1190);
        QVERIFY(logo);
        QTest::mouseClick(logo, Qt::LeftButton);
        QCOMPARE(wizard->aboutBoxes, 1);

        std::unique_ptr<QMenu> menu(res::SystemMenu(wizard.get()));
        const QList<QAction*> actions = menu->actions();
        QVERIFY(actions.size() >= 2);
        // The wizard's own entry stands last in the menu, after a separator.
        QVERIFY(actions[actions.size() - 2]->isSeparator());
        QCOMPARE(actions.last()->text(), QString("&About VarnixClient..."));
        // The entry carries its command number, the same 16 that OnSysCommand is given below.
        QCOMPARE(actions.last()->data().toInt(), 16);
        actions.last()->trigger();
        QCOMPARE(wizard->aboutBoxes, 2);

        // The low four bits of a system command do not count.
        wizard->OnSysCommand(16 | 0x7);
        QCOMPARE(wizard->aboutBoxes, 3);
        // With its low four bits cleared, 16 | 7 = 23 becomes 16 and opens the box, while 32 stays
        // 32 and is another command. The count must not move.
        wizard->OnSysCommand(32);
        QCOMPARE(wizard->aboutBoxes, 3);
    }

    void aboutBoxRunsModally() {
        // The plain wizard, because TestWizard replaces the About box by a counter.
        auto wizard = std::make_unique<CWizardDlg>(services_);
        wizard->show();
        // Made before OnAbout, which does not return until the box has been closed.
        auto answer = ModalAnswer::Accept();
        wizard->OnAbout();
        QVERIFY(answer->Answered());
        QCOMPARE(answer->Title(), QString("About VarnixClient"));
    }

    void toolTips_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("tip");
        QTest::newRow("options") << 1021 << "Allows you to set advanced options for your job.";
        QTest::newRow("server") << 1028 << "Current server that all jobs wil be sent to.";
        QTest::newRow("status") << 1031 << "Retrieves the status of the current server.";
        QTest::newRow("back") << 1101 << "Go back to the previous page.";
        QTest::newRow("next") << 1107 << "Go to the next page.";
        QTest::newRow("start over") << 1123 << "Begin a new job.";
        QTest::newRow("logo") << 1190
                              << "Launch the about box to visit Corvane's website or to get "
                                 "product support.";
        // The buttons of the job-type screen have no tip, as they are explained by descriptions of
        // their own.
        for (int id : {1103, 1104, 1105, 1106, 1117}) {
            QTest::newRow(qPrintable(QString("job type %1").arg(id))) << id << QString();
        }
        QTest::newRow("frame without a string") << 1191 << QString();
        QTest::newRow("server frame") << 1147 << QString();
    }
    void toolTips() {
        QFETCH(int, id);
        QFETCH(QString, tip);
        // Asked of the class itself, so no wizard has to be made.
        const std::optional<QString> text = CWizardDlg::ToolTipFor(id);
        // A missing tip and an empty one are treated alike, so the rows with an empty text accept
        // either.
        QCOMPARE(text.value_or(QString()), tip);
    }

    void loadJobButton() {
        auto wizard = StartedWizard();
        const std::string path = WriteJob("print.qjb", PrintOnly, {}, "Labels");
        // No file name stands for a cancelled dialog. The wizard must then stay on the job-type
        // screen.
        ui_->QueueFile(std::nullopt);
        wizard->Button(1117)->click();
        VerifyJobTypeScreen(*wizard);
        QCOMPARE(ui_->FileDialogs().size(), std::size_t(1));
        QCOMPARE(ui_->FileDialogs()[0].filter, std::string("Varnix Job (*.qjb)|*.qjb"));

        ui_->QueueFile(path);
        wizard->Button(1117)->click();
        // The type stored in the file decides the page: a print-only job opens on 140.
        VerifyPage(*wizard, 140, "Add a print file to the job...");
        QCOMPARE(wizard->Job().JobType, int(PrintOnly));
        QCOMPARE(GetField(wizard->PrintPage().Job().JobID), std::string("Labels"));
        // The job keeps the server and client it was saved with.
        QCOMPARE(GetField(wizard->Job().Server), std::string("\\\\ELSEWHERE"));
        QCOMPARE(GetField(wizard->Job().ClientID), std::string("OTHERPC"));
        QVERIFY(ui_->Messages().empty());
    }

    void startJobOpensItsPage_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("title");
        QTest::newRow("data") << int(Data) << 139 << "Add your files to the job...";
        QTest::newRow("print only") << int(PrintOnly) << 140 << "Add a print file to the job...";
    }
    void startJobOpensItsPage() {
        QFETCH(int, type);
        QFETCH(int, page);
        QFETCH(QString, title);
        EnableSplash(true);
        auto wizard = MakeWizard();
        // Given before show(), since the start looks for it there.
        wizard->SetStartJob(WriteJob("start.qjb", type, {"/data/a.txt"}));
        wizard->show();
        VerifyPage(*wizard, page, qPrintable(title));
        // With a job to open the splash stays away even though it is switched on. The 700 ms wait
        // of the start is still made.
        QVERIFY(!CSplashWnd::Shown());
        QCOMPARE(clock_->Sleeps(), std::vector<int>({700}));
    }

    // Files handed at the start make their job: data and sound files its
    // rows, a disc image its image; what the job cannot take is named once.
    void handedFilesStartTheirJob() {
        const QString a = dir_->filePath("a.txt"), song = dir_->filePath("song.wav"),
                      disc = dir_->filePath("disc.iso");
        for (const QString& path : {a, song, disc}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Each file holds a single letter, so nothing in its contents would mark it as a sound
            // file or a disc image.
            file.write("x");
        }
        // Starts a wizard with the given files. Without an asked type the job type is left to the
        // sorting of the files. FinishAdds brings in the rows that are still waiting, so the tests
        // can count them at once.
        const auto start = [&](const QStringList& paths, std::optional<JobType> asked) {
            std::vector<std::string> files;
            for (const QString& path : paths) files.push_back(path.toStdString());
            auto wizard = MakeWizard();
            wizard->SetStartFiles(SortHandedFiles(files, asked));
            wizard->show();
            wizard->FilesPage().FinishAdds();
            return wizard;
        };
        // A text file and a folder make a data job, and the folder is one row whatever it holds: 2
        // rows.
        auto data = start({a, dir_->path()}, std::nullopt);
        VerifyPage(*data, 139, "Add your files to the job...");
        QCOMPARE(data->Job().JobType, Data);
        QCOMPARE(data->FilesPage().RowCounter(), 2);
        QVERIFY(ui_->Messages().empty());

        // With audio asked for, the song becomes the one row, and the text file is left out and
        // named with the reason.
        auto audio = start({song, a}, Audio);
        QCOMPARE(audio->Job().JobType, Audio);
        QCOMPARE(audio->FilesPage().RowCounter(), 1);
        QCOMPARE(ui_->LastText(), "These files were not added to the job:\n" + a.toStdString() +
                                      " (not a sound file (.wav, .wma or .mp3))");

        // A lone disc image makes an image job without being asked for. Its path goes into the
        // image field, which is enough for Next to be enabled.
        auto image = start({disc}, std::nullopt);
        QCOMPARE(image->Job().JobType, Image);
        QCOMPARE(res::WindowText(res::Control(&image->FilesPage(), CFilesPage::kImageField)), disc);
        QVERIFY(image->Button(1107)->isEnabled());
    }

    // Handed to a running window: they join the files page of their type;
    // another job in hand is dropped only on Yes, and the files go then.
    void handedFilesJoinTheJobOrAsk() {
        const QString a = dir_->filePath("a.txt"), b = dir_->filePath("b.txt"),
                      song = dir_->filePath("song.wav");
        for (const QString& path : {a, b, song}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        auto wizard = StartedWizard();
        wizard->TakeHandedFiles(SortHandedFiles({a.toStdString()}, std::nullopt));
        wizard->FilesPage().FinishAdds();
        // The data job is open and these are data files too, so they are added to it without a
        // question: 1 row and 1 more make 2.
        wizard->TakeHandedFiles(SortHandedFiles({b.toStdString()}, std::nullopt));
        wizard->FilesPage().FinishAdds();
        QCOMPARE(wizard->FilesPage().RowCounter(), 2);
        QVERIFY(ui_->Messages().empty());

        // A sound file does not fit the data job, so taking it would need a new job. No keeps the
        // old job with its 2 rows, and the song is not added to it.
        ui_->QueueAnswer(Answer::No);
        wizard->TakeHandedFiles(SortHandedFiles({song.toStdString()}, std::nullopt));
        QCOMPARE(ui_->LastText(), std::string("Start a new job?\nThe files, label and settings "
                                              "of this job will be dropped."));
        QCOMPARE(wizard->Job().JobType, Data);
        QCOMPARE(wizard->FilesPage().RowCounter(), 2);

        // Yes drops both data rows, and the new audio job holds the song alone, so the count is 1
        // and not 3.
        ui_->QueueAnswer(Answer::Yes);
        wizard->TakeHandedFiles(SortHandedFiles({song.toStdString()}, std::nullopt));
        wizard->FilesPage().FinishAdds();
        QCOMPARE(wizard->Job().JobType, Audio);
        QCOMPARE(wizard->FilesPage().RowCounter(), 1);
    }

    void badStartJobGivesTheReadersMessage_data() {
        // Four ways for a start file to be of no use. All of them must lead to the same message
        // and the same screen.
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("directory") << "directory";
        QTest::newRow("too long a path") << "long";
        QTest::newRow("not a job") << "short";
    }
    void badStartJobGivesTheReadersMessage() {
        QFETCH(QString, kind);
        std::string path;
        if (kind == "missing") {
            path = dir_->filePath("nowhere.qjb").toStdString();
        } else if (kind == "directory") {
            path = dir_->filePath("folder.qjb").toStdString();
            QVERIFY(QDir().mkpath(QString::fromStdString(path)));
        } else if (kind == "long") {
            // A readable job file whose path is longer than a job path may be.
            QString folder = dir_->path();
            while (folder.size() < 260) folder += "/" + QString(40, 'd');
            // Lengthened by 41 characters at a time, a slash and forty letters, until the folder
            // alone reaches 260. Each single folder name stays short enough for the file system.
            QVERIFY(QDir().mkpath(folder));
            // The content is a proper job, so the length of the path is the one thing that can be
            // refused.
            const std::string good = WriteJob("good.qjb", Data, {"/data/a.txt"});
            path = (folder + "/start.qjb").toStdString();
            QVERIFY(QFile::copy(QString::fromStdString(good), QString::fromStdString(path)));
            QVERIFY(path.size() > 259);
        } else {
            path = dir_->filePath("short.qjb").toStdString();
            QFile file(QString::fromStdString(path));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file opens and can be read, but its content is not that of a job file.
            file.write("    not a job");
        }
        EnableSplash(true);
        auto wizard = MakeWizard();
        wizard->SetStartJob(path);
        wizard->show();

        // One message and no more, naming the path in full even when the path is the reason.
        QCOMPARE(ui_->Messages().size(), std::size_t(1));
        QCOMPARE(ui_->Messages()[0].text,
                 "Job file " + path + " is unreadable or has an invalid format");
        QCOMPARE(ui_->Messages()[0].caption, std::string("Error"));
        VerifyJobTypeScreen(*wizard);
        // Still 0, so no page was opened on the way and then left again.
        QCOMPARE(wizard->CurrentPageId(), 0);
        // A start job keeps the splash away even when it cannot be opened.
        QVERIFY(!CSplashWnd::Shown());
        QCOMPARE(GetField(wizard->Job().ClientID), std::string("DESK7"));
        QVERIFY(wizard->FileList().empty());
    }

    void longStoredServerIsCut() {
        // Two backslashes and 40 letters make 42 characters. The job's server field keeps 31 of
        // them: the backslashes and 29 letters.
        const std::string longServer = "\\\\" + std::string(40, 'S');
        platform::WriteProfileString("SHARED_FOLDER", "Computer", longServer, settings_);
        auto wizard = StartedWizard();
        const std::string cut = longServer.substr(0, 31);
        QCOMPARE(GetField(wizard->Job().Server), cut);
        QCOMPARE(res::WindowText(res::Control(wizard.get(), 1028)).toStdString(), cut);
        QCOMPARE(wizard->StatusFilePath(), cut + "\\VarnixJobsNW\\Status\\QZSTATUS.TXT");
        // The shortened name is written back too, so the settings, the label, the job and the
        // status path all name the same server.
        QCOMPARE(StoredServer(), cut);
        QCOMPARE(wizard->searches, 0);
    }

    void noStoredServerRunsTheSearch_data() {
        // "Unknown", an empty value and a missing key all count as no server. The comparison minds
        // the case, so "unknown" is taken as a server's name and nothing is searched.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("server");
        QTest::newRow("Unknown, found") << "Unknown" << true << "\\\\SRV9";
        QTest::newRow("empty, found") << "" << true << "\\\\SRV9";
        QTest::newRow("no key, nothing chosen") << "(no key)" << false << "Unknown";
        QTest::newRow("other case is a name") << "unknown" << false << "unknown";
    }
    void noStoredServerRunsTheSearch() {
        QFETCH(QString, stored);
        QFETCH(bool, found);
        QFETCH(QString, server);
        // Removes the server that init stored. For "(no key)" nothing is written in its place.
        QFile::remove(QString::fromStdString(settings_));
        if (stored != "(no key)") {
            platform::WriteProfileString("SHARED_FOLDER", "Computer", stored.toStdString(),
                                         settings_);
        }
        auto wizard = MakeWizard();
        // Without this the search gives nothing, and the server becomes "Unknown".
        if (found) wizard->searchResult = "\\\\SRV9";
        wizard->show();
        // In the one row that expects "unknown" the stored name was accepted. In all others the
        // search runs once.
        QCOMPARE(wizard->searches, server == "unknown" ? 0 : 1);
        QCOMPARE(GetField(wizard->Job().Server), server.toStdString());
        // The outcome is stored even when it is "Unknown", and a stored "Unknown" makes the next
        // start search again.
        QCOMPARE(StoredServer(), server.toStdString());
        QCOMPARE(res::WindowText(res::Control(wizard.get(), 1028)), server);
        QCOMPARE(wizard->StatusFilePath(),
                 server.toStdString() + "\\VarnixJobsNW\\Status\\QZSTATUS.TXT");
    }

    void startupSearchThroughTheServerList() {
        QFile::remove(QString::fromStdString(settings_));
        // Two machines of which one is a server, so the list must come up with a single row.
        network_->machines = {"WS1", "SRV4"};
        network_->servers = {"SRV4"};
        auto wizard = MakeWizard();
        // Runs the base class's search, with its dialog, in place of the prepared result.
        wizard->realSearch = true;
        ModalAnswer answer([](QWidget* modal) {
            auto* list = qobject_cast<CServerListDlg*>(modal);
            // With another dialog or another number of rows nothing is selected, and the checks
            // below fail.
            if (!list || list->List()->topLevelItemCount() != 1) return;
            list->List()->topLevelItem(0)->setSelected(true);
            list->OnSelect();
        });
        // The search and its dialog run inside show(), so the answer had to be made before it.
        wizard->show();
        QVERIFY(answer.Answered());
        QCOMPARE(GetField(wizard->Job().Server), std::string("\\\\SRV4"));
        QCOMPARE(StoredServer(), std::string("\\\\SRV4"));
    }

    void takeServerUpdatesLabelAndStatusPath() {
        auto wizard = StartedWizard();
        // Taking a server must change the label and the path the status is read from together, so
        // that the state shown belongs to the server named.
        wizard->TakeServer("\\\\SRV2");
        QCOMPARE(res::WindowText(res::Control(wizard.get(), 1028)), QString("\\\\SRV2"));
        QCOMPARE(wizard->StatusFilePath(),
                 std::string("\\\\SRV2\\VarnixJobsNW\\Status\\QZSTATUS.TXT"));
    }
};

// Makes the program's main with a QApplication, which the widgets need. The moc file follows
// because the test class is declared in this source file.
QTEST_MAIN(WizardTest)
#include "app_wizard_test.moc"
