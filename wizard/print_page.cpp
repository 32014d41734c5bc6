/*
 * Lets the user choose what the label is printed from, a file or a typed text, and keeps the
 * choice in job_. UseLabelText says which of the two is in force and PrintEnabled whether anything
 * is printed; taking one source blanks the other's field on the screen. OnPageShown writes the job
 * to the fields, while typing and browsing write back to the job at once. OnPageHidden takes in a
 * text that stands in the field while printing is still off.
 */
#include "wizard/print_page.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "job/local_items.h"
#include "job/record_fields.h"
#include "job/request.h"
#include "platform/files.h"
#include "platform/opener.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "res/dialog_builder.h"
#include "res/system_text.h"
#include "res/tooltips.h"
#include "wizard/page_setup.h"

namespace varnix {

namespace {

using platform::Answer;
using platform::Buttons;

// At most three of these bytes are compared; the full 32 serve as a minimum size.
constexpr std::size_t kSignatureBytes = 32;
constexpr const char* kPrintFilter =
    "Print Files (.std or .prn)|*.std;*.PRN|Image Files (.bmp or .jpg)|*.bmp;*.jpg|";
constexpr const char* kMergeFilter = "Text|*.txt|All|*.*|";

using res::FromSystem;

}  // namespace

bool IsPrinterFile(const std::string& path) {
    std::string head;
    // A file that cannot be read counts as no printer file, just like one that is too short.
    if (platform::ReadFileStart(path, kSignatureBytes, head) != 0 || head.size() < kSignatureBytes)
        return false;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(head[i]); };
    if (byte(0) != 0x1B) return false;
    // After ESC (0x1B) come 05 1E, or 06 0E, or 07 with anything behind it: 1B 05 1E passes, 1B 05
    // 0E does not.
    return (byte(1) == 0x05 && byte(2) == 0x1E) || (byte(1) == 0x06 && byte(2) == 0x0E) ||
           byte(1) == 0x07;
}

CPrintPage::CPrintPage(QWidget* parent) : CWizardPage(kPageId, parent) {}

CPrintPage::~CPrintPage() = default;

bool CPrintPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    SetTemplateTexts(this);
    res::EnableToolTips(this);
    SetTemplateButtonBitmaps(this);
    if (auto* browse = res::ControlAs<QPushButton>(this, kBrowseButton))
        connect(browse, &QPushButton::clicked, this, [this] { BrowsePrintFile(); });
    if (auto* designer = res::ControlAs<QPushButton>(this, kDesignerButton))
        connect(designer, &QPushButton::clicked, this, [this] { LaunchLabelDesigner(); });
    if (auto* text = res::ControlAs<QPlainTextEdit>(this, kLabelText)) {
        connect(text, &QPlainTextEdit::textChanged, this, [this] {
            if (!settingText_) OnLabelTextChanged();
        });
    }
    return true;
}

void CPrintPage::SetFileField(const QString& text) {
    res::SetWindowText(res::Control(this, kFileField), text);
}

void CPrintPage::SetLabelText(const QString& text) {
    // Setting the text fires textChanged, and the flag keeps the handler from taking that for
    // typing. Without it, showing a job that has a label file would blank this field and so switch
    // the job to an empty label text with printing off.
    settingText_ = true;
    res::SetWindowText(res::Control(this, kLabelText), text);
    settingText_ = false;
}

std::string CPrintPage::LabelTextTyped() const {
    std::string text = platform::ToCodePageReplacing(
        res::ToLocal(res::WindowText(res::Control(this, kLabelText))));
    // The limit counts bytes after the conversion, not characters in the field: of 300 bytes the
    // job gets the first 255, while the field goes on showing everything.
    if (text.size() > kMaxLabelText) text.resize(kMaxLabelText);
    return text;
}

void CPrintPage::OnPageShown() {
    if (job_.UseLabelText) {
        SetLabelText(FromSystem(GetField(job_.LabelText)));
        SetFileField(QString());
    } else {
        SetFileField(FromSystem(GetField(job_.PrintLabel)));
        SetLabelText(QString());
    }
}

void CPrintPage::OnPageHidden() {
    if (!job_.UseLabelText || job_.PrintEnabled) return;
    const std::string text = LabelTextTyped();
    SetField(job_.LabelText, text);
    if (!text.empty()) {
        job_.UseLabelText = 1;
        job_.PrintEnabled = 1;
    } else {
        job_.PrintEnabled = 0;
    }
}

void CPrintPage::OnLabelTextChanged() {
    job_.UseLabelText = 1;
    job_.PrintEnabled = 1;
    const std::string text = LabelTextTyped();
    SetField(job_.LabelText, text);
    // Erasing the last character leaves UseLabelText at 1 but takes PrintEnabled back to 0.
    if (text.empty()) {
        job_.PrintEnabled = 0;
    } else {
        SetFileField(QString());
    }
}

void CPrintPage::BrowsePrintFile() {
    if (!ui_) return;
    const std::optional<std::string> local = ui_->OpenFileName("Open", kPrintFilter);
    // Cancelling turns printing off but leaves UseLabelText alone, so a label text still in the
    // field turns printing on again in OnPageHidden.
    if (!local) {
        SetFileField(QString());
        job_.PrintEnabled = 0;
        return;
    }
    const std::optional<std::string> path = res::ToRecordText(*local, *ui_);
    if (!path) {
        SetFileField(QString());
        return;
    }
    // Only .prn files are checked by their content; the other kinds are not opened here.
    if (HasExtension(*path, "prn") && !IsPrinterFile(*path)) {
        ui_->Message("PRN file was not created for the Tessaro", "Error", Buttons::Ok);
        SetFileField(QString());
        return;
    }
    if (!SetPath(job_, PathField::PrintFile, *path)) {
        ui_->Message(PathTooLongMessage(PathField::PrintFile, *path), "Error", Buttons::Ok);
        SetFileField(QString());
        return;
    }
    // The field shows just the last part, such as ..\disc.std, while the job holds the path
    // itself.
    SetFileField(QStringLiteral("..\\") + FromSystem(GetFileNamePart(*path)));
    SetLabelText(QString());
    job_.UseLabelText = 0;
    job_.PrintEnabled = 1;

    // The label file is settled by now, and none of the exits below undo it. The merge file is
    // asked for only with a design file in a job that has UseMergeFile set.
    if (!HasExtension(*path, "std") || !job_.Options.UseMergeFile) return;
    if (ui_->Message("Did you set a merge file when you created your Surething (.std) file?",
                     "Merge File?", Buttons::YesNo) != Answer::Yes)
        return;
    const std::optional<std::string> localMerge = ui_->OpenFileNameAt("Open", kMergeFilter, *local);
    if (!localMerge) return;
    const std::optional<std::string> merge = res::ToRecordText(*localMerge, *ui_);
    if (!merge) return;
    if (!SetPath(job_, PathField::MergeFile, *merge))
        ui_->Message(PathTooLongMessage(PathField::MergeFile, *merge), "Error", Buttons::Ok);
}

void CPrintPage::LaunchLabelDesigner() {
    if (!ui_) return;
    // Tested before the reminder, so that nobody is told to save and exit a program that is not
    // there.
    if (!platform::LabelDesignerInstalled()) {
        ui_->Message("Surething is not installed", "Error", Buttons::Ok);
        return;
    }
    ui_->Message("You must SAVE your image and EXIT Surething before launching your job.",
                 "Reminder", Buttons::Ok);
    // Found a moment ago but refusing to start now is, for the user, the same.
    if (platform::StartLabelDesigner() != 0)
        ui_->Message("Surething is not installed", "Error", Buttons::Ok);
}

}  // namespace varnix
