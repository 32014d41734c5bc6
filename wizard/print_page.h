#pragma once

#include "job/job_description.h"
#include "wizard/wizard_page.h"

namespace varnix {

// Page 140: the label to print. For now only its controls and its copy of the
// job; choosing a label comes with the page's own work.
class CPrintPage : public CWizardPage {
    Q_OBJECT
  public:
    static constexpr int kPageId = 140;

    explicit CPrintPage(QWidget* parent = nullptr);
    ~CPrintPage() override;

    JobDescription& Job() { return job_; }
    const JobDescription& Job() const { return job_; }

    bool OnInitDialog() override;

  private:
    JobDescription job_ = ZeroJob();
};

}  // namespace varnix
