#pragma once

#include <QDialog>
#include <list>

#include "wizard/wizard_page.h"

namespace varnix {

class CWizardHostDlg;

// One page of a host, in the order it was added.
struct WizardPageEntry {
    int created = 0;                 // 1 once the page's window exists and is placed
    int shown = 0;                   // 1 while this page is the one shown
    int pageId = 0;                  // the page's identifier and template number
    CWizardPage* page = nullptr;     // owned by the host's derived class
    CWizardHostDlg* host = nullptr;  // the host that added the page
};

// A dialog that shows one of its child pages at a time, each placed at the
// top-left corner of a placeholder control.
class CWizardHostDlg : public QDialog {
    Q_OBJECT
  public:
    CWizardHostDlg(int templateId, int placeholderId, QWidget* parent = nullptr);
    ~CWizardHostDlg() override;

    int TemplateId() const { return templateId_; }
    int PlaceholderId() const { return placeholderId_; }

    // Builds the template's controls and runs OnInitDialog(), once; showing or
    // running the dialog does it first by itself.
    bool Create();
    bool IsCreated() const { return created_; }
    // Ends the window: the pages' windows go first (DestroyAllPages). Ending
    // the dialog (done, accept, reject) does this.
    void DestroyWindow();

    virtual CWizardPage* GetPageById(int pageId) = 0;
    virtual void OnPageChanged(int pageId, bool shown) = 0;

    WizardPageEntry& AddPage(int pageId);
    void ActivatePage(int pageId);
    void ActivateNextPage();
    void HideActivePage();
    void DestroyAllPages();

    const std::list<WizardPageEntry>& Pages() const { return pages_; }

    int exec() override;
    void open() override;
    void setVisible(bool visible) override;
    void done(int result) override;

  protected:
    // The dialog's initialisation, after its controls exist.
    virtual bool OnInitDialog();
    // The widget for a template control; nullptr lets the builder make its own.
    // The default makes this program's custom controls (hover buttons, links).
    virtual QWidget* CreateControl(const res::ControlDef& control, QWidget* parent);

    void changeEvent(QEvent* e) override;

  private:
    // The shown page is announced by the host's title, which names the step.
    void NameShownPage();

    int templateId_;
    int placeholderId_;
    bool created_ = false;
    std::list<WizardPageEntry> pages_;  // a list: AddPage hands out references
};

}  // namespace varnix
