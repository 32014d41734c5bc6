// The submit page: the names and ranges it shows, and the submit flow from its
// buttons with the data copy off the window's thread: the buttons it turns
// off, the questions, the progress window and what Cancel leaves behind.

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolTip>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "helpers/modal_answer.h"
#include "helpers/scripted_ui.h"
#include "helpers/test_clock.h"
#include "job/job_file.h"
#include "job/names.h"
#include "res/basic_controls.h"
#include "res/dialog_builder.h"
#include "server/pending_jobs.h"
#include "wizard/background_work.h"
#include "wizard/submit_page.h"

using namespace varnix;
using namespace varnix::testing;
using platform::Answer;
using platform::Buttons;

namespace {

// "PC7" is the name the fixture gives both as the computer name and as the job's ClientID.
const std::string kSubmitted =
    "PC7, your job has been submitted, would you like to view the server status?";
const std::string kCopyFailed =
    "Failed to write job data to the server.\nThe job will not be submitted.";

// A scripted user who may also act while a question is up (e.g. press Cancel
// on the progress window), and notes on which thread each question came.
class ActingUi : public ScriptedUi {
  public:
    // Runs while the question is still open, before the scripted answer is returned. It receives
    // the text as an argument because the base class has not been handed this message yet.
    std::function<void(const std::string& text)> whileAsked;
    // Goes from true to false at the first question from another thread and is not set back;
    // init() makes a new object for each row.
    bool allOnWindowThread = true;

    Answer Message(const std::string& text, const std::string& caption, Buttons buttons) override {
        if (QThread::currentThread() != qApp->thread()) allOnWindowThread = false;
        if (whileAsked) whileAsked(text);
        return ScriptedUi::Message(text, caption, buttons);
    }
};

}  // namespace

// Each row gets its own pretend network: VARNIX_NETWORK_ROOT points at a temporary folder, so the
// server \\SRV is the folder net/SRV inside it and submitted jobs can be checked as plain files.
// Tests fill the page with ShowDataJob(), change fields, press a button through its method and
// then look at the messages, the share and the page's job.
class SubmitPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ActingUi> ui_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<QWidget> host_;
    CSubmitPage* page_ = nullptr;
    QPushButton* wizardButtons_[4] = {};
    // The page is given a pointer to this list, so a test that assigns new files to it changes
    // what the page submits without another SetFileList().
    Files files_;
    std::vector<JobDescription> statusShown_;
    QString share_;

    bool Write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    QString Text(int id) const { return res::WindowText(res::Control(page_, id)); }
    void SetText(int id, const QString& text) { res::SetWindowText(res::Control(page_, id), text); }
    bool Enabled(QWidget* w) const { return w->isEnabled(); }
    // The seven buttons a "Go..." submission turns off.
    std::vector<QWidget*> SevenButtons() const {
        // The first four belong to the wizard and the last three to the page. Tests compare
        // against vectors of seven values, so this count matters to them.
        return {wizardButtons_[0],
                wizardButtons_[1],
                wizardButtons_[2],
                wizardButtons_[3],
                res::Control(page_, CSubmitPage::kSaveButton),
                res::Control(page_, CSubmitPage::kPrintButton),
                res::Control(page_, CSubmitPage::kGoButton)};
    }

    void SetServerStatus(const char* status) {
        // Replaces the whole status file, so sections written by an earlier call are gone.
        Write(share_ + "/Status/QZSTATUS.TXT",
              QByteArray("[System]\r\nSystemStatus=") + status + "\r\n");
    }

    // A data job on \\SRV from PC7 with the files given, the page shown.
    void ShowDataJob(std::int32_t type = Data) {
        JobDescription& job = page_->Job();
        // Starting from a zeroed job also empties JobID, which makes the page offer a numbered
        // name such as "Job0".
        job = ZeroJob();
        job.JobType = type;
        SetField(job.Server, "\\\\SRV");
        SetField(job.ShareFolder, kShareFolder);
        SetField(job.ClientID, "PC7");
        job.Copies = 1;
        job.Importance = 4;
        // Has to come last, because the page fills its controls from the job here. A test that
        // alters the job afterwards must call it again to see the change.
        page_->OnPageShown();
    }

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        // Set before the page exists, so that each network path it resolves already leads into
        // this row's folder.
        qputenv("VARNIX_NETWORK_ROOT", dir_->filePath("net").toLocal8Bit());
        share_ = dir_->filePath("net/SRV/VarnixJobsNW");
        QDir().mkpath(share_);
        SetServerStatus("Idle");
        ui_ = std::make_unique<ActingUi>();
        clock_ = std::make_unique<TestClock>();
        host_ = std::make_unique<QWidget>();
        for (auto*& button : wizardButtons_) button = new QPushButton(host_.get());
        page_ = new CSubmitPage(host_.get());
        page_->Create(host_.get());
        page_->setEnabled(true);
        page_->SetUserInterface(ui_.get());
        page_->SetClock(clock_.get());
        // A fixed name makes the results the same on every machine, for instance the file
        // PC7_Job0.jrq.
        page_->SetComputerName([] { return std::optional<std::string>("PC7"); });
        page_->SetWizardButtons(wizardButtons_[0], wizardButtons_[1], wizardButtons_[2],
                                wizardButtons_[3]);
        statusShown_.clear();
        // Stores a copy of the job in place of opening a status window, so tests can tell whether
        // and with what it was asked for.
        page_->SetShowStatus([this](const JobDescription& job) { statusShown_.push_back(job); });
        files_.clear();
        Write(dir_->filePath("src/a.txt"), "aaaa");
        Write(dir_->filePath("src/dir/b.txt"), "bb");
        // One plain file and one folder, so that a submission also has to copy a folder's content.
        files_ = {dir_->filePath("src/a.txt").toStdString(),
                  dir_->filePath("src/dir").toStdString()};
        page_->SetFileList(&files_);
        page_->show();
        host_->show();
    }
    void cleanup() {
        // The page goes with its host while the interface, clock and file list it points to are
        // still there.
        host_.reset();
        page_ = nullptr;
    }

    // The number offered counts successful submissions in this run, and a job that brings its own
    // name is shown under that name instead.
    void namesAndButtons_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("jobId");
        QTest::addColumn<int>("submitted");  // successful submissions before
        QTest::addColumn<QString>("name");
        QTest::newRow("first burning job") << int(Data) << "" << 0 << "Job0";
        QTest::newRow("after two submissions") << int(Audio) << "" << 2 << "Job2";
        QTest::newRow("a name of its own") << int(Image) << "Brochure" << 1 << "Brochure";
        QTest::newRow("print only") << int(PrintOnly) << "" << 0 << "Job0";
    }
    void namesAndButtons() {
        QFETCH(int, type);
        QFETCH(QString, jobId);
        QFETCH(int, submitted);
        QFETCH(QString, name);
        for (int i = 0; i < submitted; ++i) {
            ShowDataJob();
            // Names of their own keep the jobs from clashing, and they show that the counter rises
            // even when the offered name was not used: after Earlier0 and Earlier1 the offer is
            // Job2.
            SetText(CSubmitPage::kJobName, QString("Earlier%1").arg(i));
            ui_->QueueAnswer(Answer::No);
            QVERIFY(page_->OnGo());
        }
        ShowDataJob(type);
        // ShowDataJob() has just zeroed the job, so these values are set after it and need the
        // second OnPageShown() to reach the controls.
        SetField(page_->Job().JobID, jobId.toStdString());
        page_->Job().Copies = 3;
        page_->Job().Importance = 7;
        page_->OnPageShown();
        QCOMPARE(Text(CSubmitPage::kJobName), name);
        QCOMPARE(Text(CSubmitPage::kCopies), QString("3"));
        QCOMPARE(Text(CSubmitPage::kPriority), QString("7"));
        const bool printOnly = type == PrintOnly;
        // isHidden() tells whether the button itself was hidden, without depending on whether its
        // parent windows are on screen.
        QCOMPARE(res::Control(page_, CSubmitPage::kGoButton)->isHidden(), printOnly);
        QCOMPARE(res::Control(page_, CSubmitPage::kPrintButton)->isHidden(), !printOnly);
        QCOMPARE(Text(CSubmitPage::kHint),
                 QString(printOnly ? "And click \"Print\"!" : "And click \"Burn\"!"));
    }

    void spinRangesAndNameLength() {
        ShowDataJob();
        struct {
            int spin, edit, lower, upper;
        } const cases[] = {{CSubmitPage::kCopiesSpin, CSubmitPage::kCopies, 1, 10000},
                           {CSubmitPage::kPrioritySpin, CSubmitPage::kPriority, 0, 9}};
        for (const auto& c : cases) {
            auto* spin = res::ControlAs<res::UpDownControl>(page_, c.spin);
            QVERIFY(spin);
            QCOMPARE(spin->Lower(), c.lower);
            QCOMPARE(spin->Upper(), c.upper);
            // A step beyond either end must leave the number alone: 10000 plus one stays 10000,
            // and 1 minus one stays 1.
            SetText(c.edit, QString::number(c.upper));
            spin->StepBy(1);
            QCOMPARE(Text(c.edit), QString::number(c.upper));
            SetText(c.edit, QString::number(c.lower));
            spin->StepBy(-1);
            QCOMPARE(Text(c.edit), QString::number(c.lower));
        }
        // The name offered is selected: typing replaces it.
        auto* name = res::ControlAs<QLineEdit>(page_, CSubmitPage::kJobName);
        QCOMPARE(name->selectedText(), QString("Job0"));
        QTest::keyClicks(name, QString(40, QChar('n')));
        // Forty keys leave 31 characters, and nothing of "Job0" remains because the first key
        // replaced the selection.
        QCOMPARE(name->text(), QString(31, QChar('n')));
        // The keys past the last are refused with a word why.
        QTRY_COMPARE(QToolTip::text(), QString("A job name has at most 31 characters."));
    }

    // Follows a full submission with a yes to the status offer: the fields are read, all seven
    // buttons go off until the question is answered, and the files, the page's job, the status
    // call and the counter must agree on Job0.
    void goSubmitsWithTheButtonsOff() {
        ShowDataJob();
        SetText(CSubmitPage::kCopies, " 3 ");  // blanks around the digits are no matter
        SetText(CSubmitPage::kPriority, "2");
        std::vector<bool> enabledAtQuestion;
        // Adds seven values per question. Comparing with a vector of exactly seven therefore also
        // proves that one question was asked.
        ui_->whileAsked = [&](const std::string&) {
            for (QWidget* button : SevenButtons()) enabledAtQuestion.push_back(Enabled(button));
        };
        ui_->QueueAnswer(Answer::Yes);
        QVERIFY(page_->OnGo());

        QCOMPARE(ui_->LastText(), kSubmitted);
        QVERIFY(ui_->allOnWindowThread);
        QCOMPARE(enabledAtQuestion, std::vector<bool>(7, false));
        for (QWidget* button : SevenButtons()) QVERIFY(Enabled(button));
        QVERIFY(QFile::exists(share_ + "/PC7_Job0.jrq"));
        // The folder from the list keeps its own name below Data, with its file inside.
        QVERIFY(QFile::exists(share_ + "/PC7_Job0/Data/dir/b.txt"));
        // The page's job keeps what was submitted; the status window saw it.
        QCOMPARE(page_->Job().Copies, 3);
        QCOMPARE(page_->Job().Importance, 2);
        QCOMPARE(GetField(page_->Job().JobID), std::string("Job0"));
        QCOMPARE(statusShown_.size(), size_t(1));
        QCOMPARE(GetField(statusShown_[0].JobID), std::string("Job0"));
        QCOMPARE(page_->JobNameCounter(), 1);
    }

    // A job sent with client notification on is recorded for the notification
    // agent, one sent with it off is not.
    void goRecordsAJobWithNotificationOn() {
        const std::string state = PendingJobsPath();
        // Clears records left by earlier tests or runs, so that the count below is about these two
        // jobs alone. The result is ignored because the file need not exist.
        std::remove(state.c_str());
        // The job without notification goes first, and both are submitted in full, so the single
        // record found afterwards has to come from the second one.
        for (const bool notify : {false, true}) {
            ShowDataJob();
            page_->Job().Options.ClientNotify = notify ? 1 : 0;
            SetText(CSubmitPage::kJobName, notify ? "On" : "Off");
            QVERIFY(page_->OnGo());
        }
        std::vector<PendingJob> jobs;
        QCOMPARE(ReadPendingJobs(state, jobs), 0);
        QCOMPARE(jobs.size(), size_t(1));
        QCOMPARE(jobs[0].server, std::string("\\\\SRV"));
        QCOMPARE(jobs[0].jobKey, std::string("PC7_On"));
        QCOMPARE(jobs[0].name, std::string("On"));
    }

    // "Save..." saves the job as the page shows it, under the name typed.
    void saveTakesWhatWasTyped() {
        ShowDataJob();
        // memcpy fills exactly four characters and adds no terminating zero. ZeroJob() had left
        // both markers as zero bytes.
        std::memcpy(page_->Job().LeadMarker, "    ", 4);
        std::memcpy(page_->Job().TrailMarker, "////", 4);
        SetText(CSubmitPage::kJobName, "Brochure");
        SetText(CSubmitPage::kPriority, "2");
        SetText(CSubmitPage::kCopies, "25");
        const std::string path = dir_->filePath("brochure.qjb").toStdString();
        ui_->QueueFile(path);
        // A real click rather than a direct call, which also checks that the button is connected
        // to saving.
        QTest::mouseClick(res::ControlAs<QPushButton>(page_, CSubmitPage::kSaveButton),
                          Qt::LeftButton);

        QCOMPARE(ui_->FileDialogs().size(), std::size_t(1));
        // The typed name is already used for the suggested file name, so the fields are read
        // before the dialog opens.
        QCOMPARE(ui_->FileDialogs()[0].titleOrName, std::string("Brochure.qjb"));
        JobDescription saved = ZeroJob();
        Files files;
        // Loading reports to an interface of its own, which keeps its messages apart from those of
        // the page checked at the end.
        ScriptedUi quiet;
        QVERIFY(LoadJobFile(path, saved, files, quiet));
        QCOMPARE(GetField(saved.JobID), std::string("Brochure"));
        QCOMPARE(saved.Importance, 2);
        QCOMPARE(saved.Copies, 25);
        QCOMPARE(files, files_);
        QVERIFY(ui_->Messages().empty());
    }

    // A count its spin cannot take is refused where it was typed, whichever
    // button reads it: one message, the focus on the field, nothing placed or saved.
    void countsOutOfRangeAreRefused_data() {
        // The values lie just outside each range (0 and 10001 for copies, -1 for the priority) or
        // are no number at all, such as an empty field or "2x".
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString copies = "Please enter an integer between 1 and 10000.";
        const QString priority = "Please enter an integer between 0 and 9.";
        QTest::newRow("copies emptied") << CSubmitPage::kCopies << "" << copies;
        QTest::newRow("no copies") << CSubmitPage::kCopies << "0" << copies;
        QTest::newRow("too many copies") << CSubmitPage::kCopies << "10001" << copies;
        QTest::newRow("priority 12") << CSubmitPage::kPriority << "12" << priority;
        QTest::newRow("priority emptied") << CSubmitPage::kPriority << "" << priority;
        QTest::newRow("negative priority") << CSubmitPage::kPriority << "-1" << priority;
        QTest::newRow("priority not a number") << CSubmitPage::kPriority << "2x" << priority;
    }
    // Runs the same bad value through Go, Print and Save, since all three read the counts and must
    // refuse alike.
    void countsOutOfRangeAreRefused() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        const struct {
            const char* name;
            std::int32_t type;
            std::function<bool()> press;
        } buttons[] = {{"Go", Data, [this] { return page_->OnGo(); }},
                       {"Print", PrintOnly, [this] { return page_->OnPrint(); }},
                       {"Save", Data, [this] { return page_->SaveJobFile(); }}};
        // A widget reports hasFocus() only in the active window, so without this the focus check
        // further down would fail whatever the page did.
        host_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host_.get()));
        for (const auto& button : buttons) {
            // Puts the job back to 1 copy and importance 4 for every button, the values that must
            // still be there after the refusal.
            ShowDataJob(button.type);
            ui_->Clear();
            SetText(field, text);
            // The focus starts on another field, so finding it on the bad one shows that the page
            // moved it.
            res::Control(page_, CSubmitPage::kJobName)->setFocus();
            // If saving went on despite the bad count, it would get this path and write the file,
            // which the checks below would notice.
            ui_->QueueFile(dir_->filePath("never.qjb").toStdString());
            QVERIFY2(!button.press(), button.name);
            QCOMPARE(ui_->Messages().size(), std::size_t(1));
            QCOMPARE(QString::fromStdString(ui_->LastText()), message);
            QCOMPARE(ui_->Messages()[0].caption, std::string("Error"));
            QVERIFY2(res::Control(page_, field)->hasFocus(), button.name);
            QVERIFY(ui_->FileDialogs().empty());
            QVERIFY(!QFile::exists(share_ + "/PC7_Job0.jrq"));
            QVERIFY(!QFile::exists(dir_->filePath("never.qjb")));
            QCOMPARE(page_->JobNameCounter(), 0);
            // Both values are compared although one field was wrong: a refusal must not leave the
            // job half updated with the good one.
            QCOMPARE(page_->Job().Copies, 1);
            QCOMPARE(page_->Job().Importance, 4);
        }
    }

    // A print-only job is submitted with the buttons left on, unlike Go, and the share gets the
    // job file without a Data folder because there are no files to copy.
    void printButtonLeavesTheButtonsOn() {
        ShowDataJob(PrintOnly);
        std::vector<bool> enabledAtQuestion;
        ui_->whileAsked = [&](const std::string&) {
            for (QWidget* button : SevenButtons()) enabledAtQuestion.push_back(Enabled(button));
        };
        QVERIFY(page_->OnPrint());  // the offer declined
        QCOMPARE(ui_->LastText(), kSubmitted);
        // All seven are still enabled at the one question asked; a second question would make the
        // vector longer.
        QCOMPARE(enabledAtQuestion, std::vector<bool>(7, true));
        QVERIFY(statusShown_.empty());
        QVERIFY(QFile::exists(share_ + "/PC7_Job0.jrq"));
        QVERIFY(!QDir(share_ + "/PC7_Job0/Data").exists());
    }

    void failedSubmissionKeepsTheNumber() {
        ShowDataJob();
        // The server already lists PC7_Job0 as completed, which makes the name the page offers a
        // duplicate.
        Write(share_ + "/Status/QZSTATUS.TXT",
              "[System]\r\nSystemStatus=Idle\r\n[CompletedJobs]\r\nJob0=PC7_Job0\r\n");
        QVERIFY(!page_->OnGo());
        QCOMPARE(ui_->LastText(), std::string("Another job of the same ID (PC7_Job0) already "
                                              "exists, please change your JobName and try again."));
        QCOMPARE(page_->JobNameCounter(), 0);
        for (QWidget* button : SevenButtons()) QVERIFY(Enabled(button));
        // Emptied so that the page offers a numbered name again; a JobID left in the job would be
        // shown in its place. Job0 comes back because the failure did not raise the counter.
        SetField(page_->Job().JobID, "");
        page_->OnPageShown();
        QCOMPARE(Text(CSubmitPage::kJobName), QString("Job0"));
    }

    // With no server chosen nothing is online: that is told, and nothing asked.
    void noServerIsToldFirst() {
        ShowDataJob();
        // "Unknown" in the server field is how a job says that no server has been chosen.
        SetField(page_->Job().Server, "Unknown");
        QVERIFY(!page_->OnGo());
        QCOMPARE(ui_->Messages().size(), size_t(1));
        QCOMPARE(ui_->LastText(), NoServerMessage(kChooseServerInWindow));
        // The offline question has not been used up, so it can still come once a server is chosen.
        QVERIFY(!page_->OfflineAsked());
    }

    // The question is put once even if the answer was no. The second Go finds the server still
    // offline, does not ask again and submits the job.
    void offlineQuestionOncePerRun() {
        SetServerStatus("Offline");
        ShowDataJob();
        ui_->QueueAnswer(Answer::No);
        QVERIFY(!page_->OnGo());
        QCOMPARE(ui_->Messages().size(), size_t(1));
        QCOMPARE(ui_->LastText(), std::string("The server \\\\SRV is offline.  Are you sure you "
                                              "want to submit this job to it?"));
        QVERIFY(page_->OfflineAsked());
        for (QWidget* button : SevenButtons()) QVERIFY(Enabled(button));
        QVERIFY(!QFile::exists(share_ + "/PC7_Job0.jrq"));

        // Drops the first round's record, so the count of one below covers the second Go alone:
        // the message that the job was submitted.
        ui_->Clear();
        QVERIFY(page_->OnGo());
        QCOMPARE(ui_->Messages().size(), size_t(1));
        QCOMPARE(ui_->LastText(), kSubmitted);
    }

    // Two files of one name: the copy asks before replacing the first. What
    // the user does then decides the copy.
    void copyQuestionsAndCancel_data() {
        // Refusing to replace the file is handled like Cancel: the whole submission fails instead
        // of going on without that file.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("submitted");
        QTest::newRow("replace") << "yes" << true;
        QTest::newRow("keep the file") << "no" << false;
        QTest::newRow("cancel on the progress window") << "cancel" << false;
    }
    void copyQuestionsAndCancel() {
        QFETCH(QString, action);
        QFETCH(bool, submitted);
        Write(dir_->filePath("one/same.txt"), "first");
        Write(dir_->filePath("two/same.txt"), "second");
        // Both files would land as Data/same.txt, so the second one raises the question. The page
        // sees the new list through the pointer it already has.
        files_ = {dir_->filePath("one/same.txt").toStdString(),
                  dir_->filePath("two/same.txt").toStdString()};
        ShowDataJob();

        QString progressText;
        bool closeRefused = false;
        bool bothBusy = false;
        ui_->whileAsked = [&](const std::string& text) {
            // The hook is called for every message, including the final result, but the progress
            // window is of interest only during the replace question.
            if (text.find("already exists") == std::string::npos) return;
            BackgroundWork* work = page_->Work();
            // Returning here leaves bothBusy and closeRefused false, so a missing progress window
            // shows up as a failure below.
            if (!work || !work->ProgressWindow()) return;
            CCopyProgressDlg* progress = work->ProgressWindow();
            progressText = progress->AmountText();
            bothBusy = progress->isVisible() && page_->Submitting();
            // The window takes no input meanwhile: not even a close.
            closeRefused = !host_->close();
            // The click comes while the question is still open.
            if (action == "cancel") QTest::mouseClick(progress->CancelButton(), Qt::LeftButton);
        };
        // In the cancel row the question is answered with yes, so the failure expected there can
        // come only from the Cancel button.
        ui_->QueueAnswer(action == "no" ? Answer::No : Answer::Yes);  // the replace question
        const bool result = page_->OnGo();

        QCOMPARE(result, submitted);
        QVERIFY(ui_->allOnWindowThread);
        QVERIFY(bothBusy);
        QVERIFY(closeRefused);
        QVERIFY(host_->isVisible());
        // The first file is complete and the second waits for the answer, hence one of two.
        QVERIFY2(progressText.endsWith("1 of 2 files"), qPrintable(progressText));
        const auto& messages = ui_->Messages();
        QVERIFY(messages.size() >= 2);
        QCOMPARE(messages[0].caption, std::string("Warning"));
        QVERIFY(messages[0].text.find("same.txt") != std::string::npos);
        QVERIFY(host_->findChildren<CCopyProgressDlg*>().isEmpty());  // gone with the copy
        if (submitted) {
            QCOMPARE(messages.back().text, kSubmitted);
            QFile copied(share_ + "/PC7_Job0/Data/same.txt");
            QVERIFY(copied.open(QIODevice::ReadOnly));
            // A yes really replaces the content: "second" has taken the place of "first".
            QCOMPARE(copied.readAll(), QByteArray("second"));
            return;
        }
        // The copy failure: one message, and nothing of the job stays in the share.
        QCOMPARE(messages.size(), size_t(2));
        QCOMPARE(messages[1].text, kCopyFailed);
        QCOMPARE(messages[1].caption, std::string("Error"));
        // Files copied before the stop are removed with the job's folder, so the same name can be
        // used for another try.
        QVERIFY(!QDir(share_ + "/PC7_Job0").exists());
        QVERIFY(!QFile::exists(share_ + "/PC7_Job0.jrq"));
        QCOMPARE(page_->JobNameCounter(), 0);
        for (QWidget* button : SevenButtons()) QVERIFY(Enabled(button));
    }
};

// The generated main() creates the application object whose thread ActingUi compares with, so the
// tests themselves run on the window's thread.
QTEST_MAIN(SubmitPageTest)
#include "wizard_submit_page_test.moc"
