#pragma once

#include <QDialog>

namespace varnix {

namespace res {
struct ControlDef;
}

// A page of a wizard: a child dialog built from its own template and shown
// inside the host. Enter and Escape never end a page.
class CWizardPage : public QDialog {
    Q_OBJECT
  public:
    CWizardPage(int templateId, QWidget* parent = nullptr);
    ~CWizardPage() override;

    int TemplateId() const { return templateId_; }

    // Makes the page's window: a hidden, disabled child of parent holding the
    // template's controls (built once), then OnInitDialog(). False when the
    // template does not exist (the page is then an empty window).
    bool Create(QWidget* parent);
    // The window goes: the page is hidden and counts as not created. Its
    // controls stay until the object goes, so pointers to them stay valid.
    void DestroyWindow();
    bool IsWindowCreated() const { return windowCreated_; }

    // The page's own initialisation, after its controls exist; true lets the
    // framework choose the focus.
    virtual bool OnInitDialog() { return true; }

    // Notifications from the host; they do nothing here.
    virtual void OnPageShown() {}
    virtual void OnPageHidden() {}
    virtual void OnPageCreated() {}
    virtual void OnPageClosing() {}

    // Enter and Escape reach these on a dialog; a page stays as it is.
    void accept() override {}
    void reject() override {}

  protected:
    // The widget for a template control; nullptr lets the builder make its own.
    // The default makes this program's custom controls (hover buttons, links).
    virtual QWidget* CreateControl(const res::ControlDef& control, QWidget* parent);

    void keyPressEvent(QKeyEvent* e) override;

  private:
    int templateId_;
    bool windowCreated_ = false;
    bool built_ = false;
};

}  // namespace varnix
