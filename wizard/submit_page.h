#pragma once

#include <QPointer>
#include <string>

#include "job/job_description.h"
#include "wizard/wizard_page.h"

namespace varnix {

namespace platform {
class UserInterface;
}

// Page 141: name, priority and copies of the job, then send or save it. For
// now it shows the job's values and saves the job; sending comes with the
// page's own work.
class CSubmitPage : public CWizardPage {
    Q_OBJECT
  public:
    static constexpr int kPageId = 141;

    explicit CSubmitPage(QWidget* parent = nullptr);
    ~CSubmitPage() override;

    JobDescription& Job() { return job_; }
    const JobDescription& Job() const { return job_; }

    // Set by the wizard when the page is entered; not owned.
    void SetFileList(Files* files) { files_ = files; }
    void SetStatusFilePath(const std::string& path) { statusFilePath_ = path; }
    const std::string& StatusFilePath() const { return statusFilePath_; }
    // The wizard's buttons the page drives during a submission; not owned.
    void SetWizardButtons(QWidget* next, QWidget* startOver, QWidget* back, QWidget* options);
    // Where questions and file dialogs go; not owned.
    void SetUserInterface(platform::UserInterface* ui) { ui_ = ui; }

    // Saves the job and the wizard's files to a job file the user chooses.
    // False when nothing was saved (cancelled or failed; the user was told).
    bool SaveJobFile();

    bool OnInitDialog() override;
    void OnPageShown() override;

  private:
    JobDescription job_ = ZeroJob();
    Files* files_ = nullptr;
    std::string statusFilePath_;
    QPointer<QWidget> next_;
    QPointer<QWidget> startOver_;
    QPointer<QWidget> back_;
    QPointer<QWidget> options_;
    platform::UserInterface* ui_ = nullptr;
};

}  // namespace varnix
