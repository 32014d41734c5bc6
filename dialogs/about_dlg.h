#pragma once

#include <QDialog>

#include "controls/hyperlink.h"

class QLabel;

namespace varnix {

namespace platform {
class UserInterface;
}

// The About box: the version and the maker's web site, support and manuals links.
class CAboutDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kTemplate = 100;
    static constexpr int kManualsLink = 1202;
    static constexpr int kSupportLink = 1201;
    static constexpr int kSiteLink = 1199;
    static constexpr int kVersionText = 1200;

    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    // Where the links report a failed open; without one nothing is shown.
    void SetUserInterface(platform::UserInterface* ui);
    // How the links open their addresses (tests script it).
    void SetLinkOpener(const LinkOpener& opener);

    // Builds the controls and initialises the box, once; showing or running
    // it does this first by itself.
    bool Create();

    CHyperLink* ManualsLink() const { return manuals_; }
    CHyperLink* SupportLink() const { return support_; }
    CHyperLink* SiteLink() const { return site_; }
    QLabel* VersionText() const { return version_; }

    int exec() override;
    void open() override;
    void setVisible(bool visible) override;

  protected:
    // Enter or Space on a focused link opens it.
    bool eventFilter(QObject* watched, QEvent* event) override;

    virtual bool OnInitDialog();

  private:
    void BindControls();

    CHyperLink* manuals_ = nullptr;
    CHyperLink* support_ = nullptr;
    CHyperLink* site_ = nullptr;
    QLabel* version_ = nullptr;
    bool created_ = false;
    platform::UserInterface* ui_ = nullptr;
    LinkOpener opener_;
    bool haveOpener_ = false;
};

}  // namespace varnix
