#pragma once

#include <string>

#include "job/job_description.h"
#include "wizard/wizard_page.h"

namespace varnix {

namespace platform {
class UserInterface;
}

// True when the file starts with the escape sequence of a printer file made
// for the disc printer (the first 32 bytes must be there).
bool IsPrinterFile(const std::string& path);

// Page 140: the label to print, a label file (with its merge file) or a typed
// text printed with the sample design; it also starts the label designer.
class CPrintPage : public CWizardPage {
    Q_OBJECT
  public:
    static constexpr int kPageId = 140;

    static constexpr int kDesignerButton = 1007;
    static constexpr int kFileField = 1052;
    static constexpr int kBrowseButton = 1053;
    static constexpr int kLabelText = 1004;
    static constexpr int kMaxLabelText = 255;

    explicit CPrintPage(QWidget* parent = nullptr);
    ~CPrintPage() override;

    JobDescription& Job() { return job_; }
    const JobDescription& Job() const { return job_; }

    // Where questions and file dialogs go; not owned.
    void SetUserInterface(platform::UserInterface* ui) { ui_ = ui; }

    // "Browse...": the label file, and for a design file its merge file.
    void BrowsePrintFile();
    // Starts the label designer after a reminder, or says it is not installed.
    void LaunchLabelDesigner();

    bool OnInitDialog() override;
    void OnPageShown() override;
    void OnPageHidden() override;

  private:
    // The user changed the label text.
    void OnLabelTextChanged();
    void SetFileField(const QString& text);
    void SetLabelText(const QString& text);
    std::string LabelTextTyped() const;

    JobDescription job_ = ZeroJob();
    platform::UserInterface* ui_ = nullptr;
    bool settingText_ = false;
};

}  // namespace varnix
