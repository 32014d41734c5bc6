#pragma once

#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#include "job/job_description.h"
#include "submit/submit.h"
#include "wizard/wizard_page.h"

namespace varnix {

namespace platform {
class Clock;
class UserInterface;
}  // namespace platform

class BackgroundWork;

// Page 141: name, priority and copies of the job, then send it to the server
// or save it to a job file.
class CSubmitPage : public CWizardPage {
    Q_OBJECT
  public:
    static constexpr int kPageId = 141;

    static constexpr int kGoButton = 1001;
    static constexpr int kPrintButton = 1124;
    static constexpr int kSaveButton = 1008;
    static constexpr int kHint = 1130;
    static constexpr int kJobName = 1010;
    static constexpr int kPriority = 1005;
    static constexpr int kPrioritySpin = 1006;
    static constexpr int kCopies = 1002;
    static constexpr int kCopiesSpin = 1003;
    static constexpr int kMaxJobName = 31;

    explicit CSubmitPage(QWidget* parent = nullptr);
    ~CSubmitPage() override;

    JobDescription& Job() { return job_; }
    const JobDescription& Job() const { return job_; }

    // Set by the wizard when the page is entered; not owned.
    void SetFileList(Files* files) { files_ = files; }
    // The status file of the job's own server: the one the job goes to is the
    // one whose state is tested.
    std::string StatusFilePath() const;
    // The wizard's buttons the page drives during a submission; not owned.
    void SetWizardButtons(QWidget* next, QWidget* startOver, QWidget* back, QWidget* options);
    // Where questions and file dialogs go; not owned.
    void SetUserInterface(platform::UserInterface* ui) { ui_ = ui; }
    // The waits of the online test; not owned. Default: the real clock.
    void SetClock(platform::Clock* clock) { clock_ = clock; }
    // This computer's name; default: the system's.
    void SetComputerName(std::function<std::optional<std::string>()> name) {
        computerName_ = std::move(name);
    }
    // Runs the status window on a copy of the job when the user accepts the
    // offer after a submission.
    void SetShowStatus(std::function<void(const JobDescription&)> show) {
        showStatus_ = std::move(show);
    }

    // "Go..." (the wizard's buttons off meanwhile) and the print button: the
    // submit flow, its work off the window's thread. True when the job was placed.
    bool OnGo();
    bool OnPrint();

    int JobNameCounter() const { return jobNameCounter_; }
    bool OfflineAsked() const { return offlineAsked_; }
    bool Submitting() const { return work_ != nullptr; }
    // The work of the submission under way, nullptr when none.
    BackgroundWork* Work() const { return work_; }

    // Reads the name, priority and copies typed into the page's job. A count
    // outside its range is told to the user, with the focus put on its field,
    // and nothing changes: false.
    bool TakeEdits();

    // Saves the job as the page shows it, with the wizard's files, to a job file
    // the user chooses. False when nothing was saved (bad field, cancelled or
    // failed; the user was told).
    bool SaveJobFile();

    bool OnInitDialog() override;
    void OnPageShown() override;

  private:
    bool Submit(bool disableButtons);
    void EnableButtons(bool enable);
    // The edits as the submission takes them, nullopt when one is refused.
    std::optional<SubmitEdits> ReadEdits();

    JobDescription job_ = ZeroJob();
    Files* files_ = nullptr;
    QPointer<QWidget> next_;
    QPointer<QWidget> startOver_;
    QPointer<QWidget> back_;
    QPointer<QWidget> options_;
    platform::UserInterface* ui_ = nullptr;
    platform::Clock* clock_ = nullptr;
    std::function<std::optional<std::string>()> computerName_;
    std::function<void(const JobDescription&)> showStatus_;
    int jobNameCounter_ = 0;
    bool offlineAsked_ = false;
    BackgroundWork* work_ = nullptr;
};

}  // namespace varnix
