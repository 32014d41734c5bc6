#include "wizard/submit_page.h"

#include <QPushButton>

#include "job/job_file.h"
#include "res/dialog_builder.h"
#include "res/strings.h"
#include "res/tooltips.h"
#include "wizard/page_setup.h"

namespace varnix {

namespace {
constexpr int kGoButton = 1001;
constexpr int kPrintButton = 1124;
constexpr int kSaveButton = 1008;
constexpr int kHint = 1130;
constexpr int kJobName = 1010;
constexpr int kPriority = 1005;
constexpr int kCopies = 1002;
}  // namespace

CSubmitPage::CSubmitPage(QWidget* parent) : CWizardPage(kPageId, parent) {}

CSubmitPage::~CSubmitPage() = default;

void CSubmitPage::SetWizardButtons(QWidget* next, QWidget* startOver, QWidget* back,
                                   QWidget* options) {
    next_ = next;
    startOver_ = startOver;
    back_ = back;
    options_ = options;
}

bool CSubmitPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    SetTemplateTexts(this);
    res::EnableToolTips(this);
    SetTemplateButtonBitmaps(this);
    if (auto* save = res::ControlAs<QPushButton>(this, kSaveButton)) {
        connect(save, &QPushButton::clicked, this, [this] { SaveJobFile(); });
    }
    return true;
}

void CSubmitPage::OnPageShown() {
    const bool printOnly = job_.JobType == PrintOnly;
    if (QWidget* go = res::Control(this, kGoButton)) go->setVisible(!printOnly);
    if (QWidget* print = res::Control(this, kPrintButton)) print->setVisible(printOnly);
    res::SetTextFromStringTable(printOnly ? 1127 : 1128, res::Control(this, kHint));
    res::SetWindowText(res::Control(this, kCopies), QString::number(job_.Copies));
    res::SetWindowText(res::Control(this, kPriority), QString::number(job_.Importance));
    res::SetWindowText(res::Control(this, kJobName), QString::fromStdString(GetField(job_.JobID)));
}

bool CSubmitPage::SaveJobFile() {
    if (!ui_) return false;
    Files none;
    return varnix::SaveJobFile(job_, files_ ? *files_ : none, *ui_);
}

}  // namespace varnix
