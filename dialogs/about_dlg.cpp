#include "dialogs/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "controls/control_factory.h"
#include "dialogs/product_links.h"
#include "res/dialog_builder.h"

namespace varnix {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::SetUserInterface(platform::UserInterface* ui) {
    ui_ = ui;
    for (CHyperLink* link : {manuals_, support_, site_}) {
        if (link) link->SetUserInterface(ui);
    }
}

void CAboutDlg::SetLinkOpener(const LinkOpener& opener) {
    opener_ = opener;
    haveOpener_ = true;
    for (CHyperLink* link : {manuals_, support_, site_}) {
        if (link) link->SetOpener(opener);
    }
}

bool CAboutDlg::Create() {
    if (created_) return true;
    created_ = true;
    res::BuildDialog(kTemplate, this, MakeCustomControl);
    if (auto* ok = res::ControlAs<QPushButton>(this, 1)) {
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
    BindControls();
    return OnInitDialog();
}

void CAboutDlg::BindControls() {
    // Each link takes its address from its template text as it is bound.
    auto bind = [this](int id) {
        CHyperLink* link = res::ControlAs<CHyperLink>(this, id);
        if (!link) return link;
        link->SetUserInterface(ui_);
        if (haveOpener_) link->SetOpener(opener_);
        link->PreSubclassWindow();
        return link;
    };
    manuals_ = bind(kManualsLink);
    support_ = bind(kSupportLink);
    site_ = bind(kSiteLink);
    version_ = res::ControlAs<QLabel>(this, kVersionText);
}

bool CAboutDlg::OnInitDialog() {
    if (version_) version_->setText(QString::fromUtf8(product::kVersionText));
    const struct {
        CHyperLink* link;
        const char* address;
    } links[] = {{manuals_, product::kManuals},
                 {support_, product::kTechSupport},
                 {site_, product::kWebSite}};
    for (const auto& l : links) {
        if (l.link) l.link->SetLink(QString::fromUtf8(l.address));
    }
    // The texts change after the links were fitted: each keeps the width of
    // its template text.
    for (const auto& l : links) {
        if (l.link) l.link->setText(QString::fromUtf8(l.address));
    }
    return true;
}

int CAboutDlg::exec() {
    Create();
    return QDialog::exec();
}

void CAboutDlg::open() {
    Create();
    QDialog::open();
}

void CAboutDlg::setVisible(bool visible) {
    if (visible) Create();
    QDialog::setVisible(visible);
}

}  // namespace varnix
