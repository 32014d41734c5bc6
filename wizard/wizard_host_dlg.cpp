#include "wizard/wizard_host_dlg.h"

#include <QEvent>

#include "controls/control_factory.h"
#include "res/dialog_builder.h"

namespace varnix {

CWizardHostDlg::CWizardHostDlg(int templateId, int placeholderId, QWidget* parent)
    : QDialog(parent), templateId_(templateId), placeholderId_(placeholderId) {}

CWizardHostDlg::~CWizardHostDlg() {
    // The derived class has destroyed its pages by now: only the entries go.
    pages_.clear();
}

bool CWizardHostDlg::Create() {
    if (created_) return true;
    created_ = true;
    res::BuildDialog(templateId_, this,
                     [this](const res::ControlDef& c, QWidget* p) { return CreateControl(c, p); });
    return OnInitDialog();
}

bool CWizardHostDlg::OnInitDialog() {
    // Keyboard navigation enters the pages' controls by itself in Qt: nothing
    // else is needed to make the host a control parent.
    return true;
}

QWidget* CWizardHostDlg::CreateControl(const res::ControlDef& control, QWidget* parent) {
    return MakeCustomControl(control, parent);
}

int CWizardHostDlg::exec() {
    Create();
    return QDialog::exec();
}

void CWizardHostDlg::open() {
    Create();
    QDialog::open();
}

void CWizardHostDlg::setVisible(bool visible) {
    if (visible) Create();
    QDialog::setVisible(visible);
}

void CWizardHostDlg::done(int result) {
    QDialog::done(result);
    DestroyWindow();
}

void CWizardHostDlg::DestroyWindow() {
    DestroyAllPages();
    if (isVisible()) QDialog::setVisible(false);
}

WizardPageEntry& CWizardHostDlg::AddPage(int pageId) {
    WizardPageEntry& entry = pages_.emplace_back();
    entry.pageId = pageId;
    entry.host = this;
    entry.page = GetPageById(pageId);
    // An identifier without a page keeps its entry, never created, so that
    // activating it behaves like activating an unknown page.
    if (!entry.page) return entry;

    CWizardPage* page = entry.page;
    page->Create(this);
    QPoint corner(0, 0);
    if (QWidget* placeholder = res::Control(this, placeholderId_)) {
        corner = placeholder->geometry().topLeft();
    }
    page->move(corner);
    page->setEnabled(true);
    page->OnPageCreated();
    entry.created = 1;
    // Tab reads the page where it stands among the host's own controls.
    res::OrderTabsByPlace(this);
    return entry;
}

void CWizardHostDlg::ActivatePage(int pageId) {
    WizardPageEntry* target = nullptr;
    WizardPageEntry* current = nullptr;
    for (WizardPageEntry& entry : pages_) {
        if (!target && entry.pageId == pageId) target = &entry;
        if (!current && entry.shown) current = &entry;
    }
    if (pages_.empty()) return;

    if (current) {
        if (current->page) {
            current->page->OnPageHidden();
            current->page->setVisible(false);
        }
        current->shown = 0;
        OnPageChanged(current->pageId, false);
    }
    // A page that never got a window cannot be shown.
    if (target && target->created && target->page) {
        target->page->setVisible(true);
        target->page->update();
        target->page->repaint();
        target->page->OnPageShown();
        target->shown = 1;
        NameShownPage();
        OnPageChanged(target->pageId, true);
        // The keyboard goes into the new page: its first control takes the focus
        // (and a screen reader hears the page it enters).
        res::FocusFirstControl(target->page);
    }
}

void CWizardHostDlg::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowTitleChange) NameShownPage();
    QDialog::changeEvent(e);
}

void CWizardHostDlg::NameShownPage() {
    for (WizardPageEntry& entry : pages_) {
        if (!entry.shown || !entry.page) continue;
        const res::DialogTemplate* t = res::TemplateOf(entry.page);
        if (!t || !t->caption || !*t->caption) entry.page->setAccessibleName(windowTitle());
    }
}

void CWizardHostDlg::ActivateNextPage() {
    if (pages_.empty()) return;
    auto shown = pages_.begin();
    while (shown != pages_.end() && !shown->shown) ++shown;
    auto target = pages_.begin();
    if (shown != pages_.end() && std::next(shown) != pages_.end()) target = std::next(shown);
    ActivatePage(target->pageId);
}

void CWizardHostDlg::HideActivePage() {
    for (WizardPageEntry& entry : pages_) {
        if (!entry.shown) continue;
        if (entry.page) {
            entry.page->OnPageHidden();
            entry.page->setVisible(false);
        }
        entry.shown = 0;
        OnPageChanged(entry.pageId, false);
        return;
    }
}

void CWizardHostDlg::DestroyAllPages() {
    for (WizardPageEntry& entry : pages_) {
        if (!entry.created) continue;
        entry.created = 0;
        if (CWizardPage* page = entry.page) {
            page->OnPageHidden();
            page->OnPageClosing();
            page->DestroyWindow();
        }
        entry.page = nullptr;
    }
    pages_.clear();
}

}  // namespace varnix
