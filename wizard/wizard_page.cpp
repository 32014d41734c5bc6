#include "wizard/wizard_page.h"

#include <QKeyEvent>

#include "controls/control_factory.h"
#include "res/dialog_builder.h"

namespace varnix {

CWizardPage::CWizardPage(int templateId, QWidget* parent)
    : QDialog(parent), templateId_(templateId) {
    // Until Create() the object has no window of its own to show.
    setWindowFlags(Qt::Widget);
    setVisible(false);
}

CWizardPage::~CWizardPage() = default;

bool CWizardPage::Create(QWidget* parent) {
    if (parentWidget() != parent || isWindow()) setParent(parent, Qt::Widget);
    bool ok = true;
    if (!built_) {
        ok = res::BuildDialog(templateId_, this, [this](const res::ControlDef& c, QWidget* p) {
            return CreateControl(c, p);
        });
        built_ = true;
        // Page templates are created hidden and disabled; a missing one too.
        setVisible(false);
        setEnabled(false);
    }
    windowCreated_ = true;
    OnInitDialog();
    return ok;
}

void CWizardPage::DestroyWindow() {
    windowCreated_ = false;
    setVisible(false);
}

QWidget* CWizardPage::CreateControl(const res::ControlDef& control, QWidget* parent) {
    return MakeCustomControl(control, parent);
}

void CWizardPage::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // Taken here, so neither the page nor the host around it ends.
            e->accept();
            return;
        default:
            QDialog::keyPressEvent(e);
    }
}

}  // namespace varnix
