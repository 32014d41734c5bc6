#include "wizard/print_page.h"

#include "res/tooltips.h"
#include "wizard/page_setup.h"

namespace varnix {

CPrintPage::CPrintPage(QWidget* parent) : CWizardPage(kPageId, parent) {}

CPrintPage::~CPrintPage() = default;

bool CPrintPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    SetTemplateTexts(this);
    res::EnableToolTips(this);
    SetTemplateButtonBitmaps(this);
    return true;
}

}  // namespace varnix
