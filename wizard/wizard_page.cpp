#include "wizard/wizard_page.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>

#include "controls/control_factory.h"
#include "res/dialog_builder.h"
#include "res/strings.h"

namespace varnix {

namespace {

// A page is a part of its window, not a dialog of its own: a screen reader
// entering it speaks its title (its name) and its intro (its first text shown).
class PageAccessible : public QAccessibleWidget {
  public:
    explicit PageAccessible(QWidget* page) : QAccessibleWidget(page, QAccessible::Pane) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty()) {
            for (QWidget* control : res::ControlsInCreationOrder(widget())) {
                auto* label = qobject_cast<QLabel*>(control);
                if (label && !label->isHidden() && label->pixmap().isNull() &&
                    !label->text().isEmpty())
                    return res::WithoutMnemonic(res::WindowText(label)).simplified();
            }
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* PageFactory(const QString&, QObject* object) {
    if (auto* page = qobject_cast<CWizardPage*>(object)) return new PageAccessible(page);
    return nullptr;
}

}  // namespace

CWizardPage::CWizardPage(int templateId, QWidget* parent)
    : QDialog(parent), templateId_(templateId) {
    static const bool factory = (QAccessible::installFactory(PageFactory), true);
    (void)factory;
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
