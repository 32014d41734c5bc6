// The wizard's "Get Status..." and "Advanced Job Options...": which job each
// dialog is given, and what the wizard takes back.

#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/wizard_dlg.h"
#include "controls/hover_button.h"
#include "controls/splash_wnd.h"
#include "dialogs/options_dlg.h"
#include "dialogs/status_dlg.h"
#include "helpers/modal_answer.h"
#include "helpers/scripted_ui.h"
#include "helpers/test_clock.h"
#include "platform/profile.h"
#include "res/dialog_builder.h"
#include "scripted_network.h"

using namespace varnix;
using namespace varnix::testing;

// Opens the wizard's modal dialogs with scripted answers and checks what crosses the border in
// both directions. WizardOn gives the wizard's own job and each page's job different JobIDs, so
// the ID a dialog reports tells which copy it was handed. The dialog is then closed by a
// ModalAnswer, which must exist before the click or call that opens it, because that call comes
// back after the dialog has closed. What the wizard took back is read from the page's job, the
// wizard's job and the server label.
class WizardDialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ScriptedUi> ui_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<ScriptedNetwork> network_;
    // Holds plain pointers into the three helpers above, so init has to fill it again whenever it
    // replaces them.
    WizardServices services_;
    std::string settings_;

    // The wizard on the screen of the page (0: the job-type screen), its job
    // named after the page it was last given to.
    std::unique_ptr<CWizardDlg> WizardOn(int page) {
        auto wizard = std::make_unique<CWizardDlg>(services_);
        wizard->show();
        SetField(wizard->Job().JobID, "Wizard");
        // The three steps add up: 141 runs all of them, 140 the first two, 139 the first, and 0
        // stays on the job-type screen.
        if (page >= 139) {
            wizard->OnJobType(Audio);
            // Named after the page is entered, because a page starts with the job of the step
            // before and would otherwise carry that step's name.
            SetField(wizard->FilesPage().Job().JobID, "Files");
        }
        if (page >= 140) {
            // No rows were added to this audio job, so the file count and the enabled Next button
            // are set by hand before the step.
            wizard->FilesPage().Job().FileCount = 1;
            res::Control(wizard.get(), CWizardDlg::kNextButton)->setEnabled(true);
            wizard->OnNext();
            SetField(wizard->PrintPage().Job().JobID, "Print");
        }
        if (page >= 141) {
            wizard->OnNext();
            SetField(wizard->SubmitPage().Job().JobID, "Submit");
        }
        return wizard;
    }

    // Gives a reference to the live job, so the tests can read it after the dialog has changed it.
    // Page 0 has no page job and falls to the wizard's own.
    static JobDescription& PageJob(CWizardDlg& wizard, int page) {
        switch (page) {
            case 139:
                return wizard.FilesPage().Job();
            case 140:
                return wizard.PrintPage().Job();
            case 141:
                return wizard.SubmitPage().Job();
            default:
                return wizard.Job();
        }
    }

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        // Keeps the test's network folder inside the temporary directory, which goes away with it.
        qputenv("VARNIX_NETWORK_ROOT", dir_->filePath("network").toLocal8Bit());
        ui_ = std::make_unique<ScriptedUi>();
        clock_ = std::make_unique<TestClock>();
        network_ = std::make_unique<ScriptedNetwork>();
        settings_ = dir_->filePath("VarnixClient.ini").toStdString();
        // The server is stored before a wizard is made, so its start finds one and has no need to
        // search.
        platform::WriteProfileString("SHARED_FOLDER", "Computer", "\\\\SRV1", settings_);
        // Back to the defaults first, so that nothing set for an earlier test is carried into this
        // one.
        services_ = {};
        services_.ui = ui_.get();
        services_.clock = clock_.get();
        services_.network = network_.get();
        services_.settingsPath = settings_;
        services_.startThread = RunAtOnce();
        services_.computerName = [] { return std::optional<std::string>("DESK7"); };
        EnableSplash(false);
    }

    void getStatusWorksOnTheJobOfTheScreen_data() {
        QTest::addColumn<int>("page");
        // The name WizardOn gave the job of that screen.
        QTest::addColumn<QString>("jobId");
        QTest::newRow("job-type screen") << 0 << "Wizard";
        QTest::newRow("files page") << 139 << "Files";
        QTest::newRow("print page") << 140 << "Print";
        QTest::newRow("submit page") << 141 << "Submit";
    }
    void getStatusWorksOnTheJobOfTheScreen() {
        QFETCH(int, page);
        QFETCH(QString, jobId);
        auto wizard = WizardOn(page);
        QString given;
        // The dialog changes the server as "Browse..." would, then closes.
        auto answer = std::make_unique<ModalAnswer>([&given](QWidget* modal) {
            auto* status = qobject_cast<CStatusDlg*>(modal);
            // A modal of another type is left alone. given then stays empty and the comparison
            // below fails.
            if (!status) return;
            given = QString::fromStdString(GetField(status->Job().JobID));
            SetField(status->Job().Server, "\\\\SRV2");
            // The dialog ends as rejected, and its server is expected back all the same.
            status->reject();
        });
        wizard->Button(CWizardDlg::kGetStatus)->click();
        QVERIFY(answer->Answered());
        QCOMPARE(given, jobId);

        // The new server has to reach the page's job, the wizard's job, the label and the status
        // path. On the job-type screen the first two checks read the same job.
        QCOMPARE(GetField(PageJob(*wizard, page).Server), std::string("\\\\SRV2"));
        QCOMPARE(GetField(wizard->Job().Server), std::string("\\\\SRV2"));
        QCOMPARE(res::WindowText(res::Control(wizard.get(), CWizardDlg::kServerName)),
                 QString("\\\\SRV2"));
        const std::string path = "\\\\SRV2\\VarnixJobsNW\\Status\\QZSTATUS.TXT";
        QCOMPARE(wizard->StatusFilePath(), path);
        QCOMPARE(wizard->CurrentServer(), std::string("\\\\SRV2"));
        // The submit page tests the server of the job it sends.
        if (page == 141) QCOMPARE(wizard->SubmitPage().StatusFilePath(), path);
    }

    void statusAfterASubmissionTakesTheServerBack() {
        auto wizard = WizardOn(141);
        // A copy, as the page's own job must keep its name. After the dialog the page still says
        // "Submit", which shows that the server came back without the rest of the job.
        JobDescription sent = wizard->SubmitPage().Job();
        SetField(sent.JobID, "Sent");
        QString given;
        auto answer = std::make_unique<ModalAnswer>([&given](QWidget* modal) {
            auto* status = qobject_cast<CStatusDlg*>(modal);
            if (!status) return;
            given = QString::fromStdString(GetField(status->Job().JobID));
            SetField(status->Job().Server, "\\\\SRV2");
            status->reject();
        });
        wizard->ShowStatus(sent);
        QVERIFY(answer->Answered());
        QCOMPARE(given, QString("Sent"));
        QCOMPARE(GetField(wizard->SubmitPage().Job().JobID), std::string("Submit"));
        QCOMPARE(GetField(wizard->SubmitPage().Job().Server), std::string("\\\\SRV2"));
        QCOMPARE(res::WindowText(res::Control(wizard.get(), CWizardDlg::kServerName)),
                 QString("\\\\SRV2"));
        QCOMPARE(wizard->SubmitPage().StatusFilePath(),
                 std::string("\\\\SRV2\\VarnixJobsNW\\Status\\QZSTATUS.TXT"));
    }

    void optionsAreSetOnThePageJob() {
        auto wizard = WizardOn(139);
        // WizardOn entered the page with an audio job. Its type is changed here before the options
        // are opened.
        wizard->FilesPage().Job().JobType = Data;
        auto answer = std::make_unique<ModalAnswer>([](QWidget* modal) {
            auto* options = qobject_cast<COptionsDlg*>(modal);
            if (!options) return;
            options->Check(COptionsDlg::kDvd)->setChecked(true);
            options->OnSet();
        });
        wizard->Button(CWizardDlg::kOptionsButton)->click();
        QVERIFY(answer->Answered());
        // Setting the option writes it twice: as 1 in the page's job and as the text TRUE in the
        // settings file.
        QCOMPARE(wizard->FilesPage().Job().Options.DVD, 1);
        QCOMPARE(platform::GetProfileString("OPTIONS", "DVD", "", 16, settings_),
                 std::string("TRUE"));
        // The next page starts from the files page's job.
        wizard->FilesPage().Job().FileCount = 1;
        res::Control(wizard.get(), CWizardDlg::kNextButton)->setEnabled(true);
        wizard->OnNext();
        QCOMPARE(wizard->PrintPage().Job().Options.DVD, 1);
    }

    void cancelledOptionsStillBringTheServerBack() {
        auto wizard = WizardOn(140);
        // Copied before the dialog opens, to compare with afterwards.
        const JobOptions before = wizard->PrintPage().Job().Options;
        auto answer = std::make_unique<ModalAnswer>([](QWidget* modal) {
            auto* options = qobject_cast<COptionsDlg*>(modal);
            if (!options) return;
            // A click flips the box whatever its state was, so the dialog's choice differs from
            // the job's when it is rejected.
            options->Check(COptionsDlg::kDeleteFolder)->click();
            SetField(options->Job().Server, "\\\\SRV3");
            options->reject();
        });
        wizard->Button(CWizardDlg::kOptionsButton)->click();
        QVERIFY(answer->Answered());
        // Compares the whole structure byte by byte, so a change to an option not named here fails
        // too.
        QVERIFY(std::memcmp(&wizard->PrintPage().Job().Options, &before, sizeof before) == 0);
        // Cancelling drops the options but not the server, which is taken back however the dialog
        // ends.
        QCOMPARE(GetField(wizard->Job().Server), std::string("\\\\SRV3"));
        QCOMPARE(res::WindowText(res::Control(wizard.get(), CWizardDlg::kServerName)),
                 QString("\\\\SRV3"));
    }
};

// Makes the program's main. The moc file has to be included below because the Q_OBJECT class is
// declared in this source file and not in a header.
QTEST_MAIN(WizardDialogsTest)
#include "app_wizard_dialogs_test.moc"
