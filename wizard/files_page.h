#pragma once

#include <QPointer>

#include "job/job_description.h"
#include "wizard/wizard_page.h"

namespace varnix {

// Page 139: the files, folders, tracks or disc image of the job. For now it
// arranges itself for the job type and carries the wizard's file list through
// a visit; adding and removing items comes with the page's own work.
class CFilesPage : public CWizardPage {
    Q_OBJECT
  public:
    static constexpr int kPageId = 139;

    explicit CFilesPage(QWidget* parent = nullptr);
    ~CFilesPage() override;

    // The page's working copy of the job.
    JobDescription& Job() { return job_; }
    const JobDescription& Job() const { return job_; }

    // The wizard's file list, which the page shows; not owned.
    void SetFileList(Files* files) { files_ = files; }
    // The wizard's Next button, which the page enables while the job has
    // something to burn; not owned.
    void SetNextButton(QWidget* next) { next_ = next; }

    // Leaving the page: the job takes the item count (and for an image job the
    // image path) and files gets the items, in the order on the screen.
    void SaveToJob(Files& files);

    // The wizard is closing: the list's icons go.
    void ReleaseImageList();

    // The items the page holds now.
    const Files& Items() const { return items_; }

    bool OnInitDialog() override;
    void OnPageShown() override;

  private:
    void EnableNext(bool enable);
    void AddRow(const std::string& path);

    JobDescription job_ = ZeroJob();
    Files* files_ = nullptr;
    QPointer<QWidget> next_;
    Files items_;
};

}  // namespace varnix
