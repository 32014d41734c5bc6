/*
 * Builds the About box from its dialog template on first use and fills in the version and three
 * web links. Create does its work once, whether exec, open or setVisible comes first, and goes
 * through BindControls to OnInitDialog, which replaces the template's texts and addresses. A user
 * interface or link opener can be set before or after that. Keyboard and screen reader both end in
 * the link's OnClicked.
 */
#include "dialogs/about_dlg.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "controls/control_factory.h"
#include "dialogs/product_links.h"
#include "res/dialog_builder.h"

namespace varnix {

namespace {

// A link is a link to a screen reader, named by its address, opened by its action.
class LinkAccessible : public QAccessibleWidget {
  public:
    explicit LinkAccessible(CHyperLink* link) : QAccessibleWidget(link, QAccessible::Link) {
        addControllingSignal(QStringLiteral("linkActivated(QString)"));
    }
    // An accessible name set on the widget wins; without one, the visible text is the name. The
    // value is the address itself, which may differ from the text.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<CHyperLink*>(widget())->text();
        if (t == QAccessible::Value) return static_cast<CHyperLink*>(widget())->Link();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction()) static_cast<CHyperLink*>(widget())->OnClicked();
    }
};

// Returning null for other objects lets Qt go on to its other accessibility factories.
QAccessibleInterface* LinkFactory(const QString&, QObject* object) {
    if (auto* link = qobject_cast<CHyperLink*>(object)) return new LinkAccessible(link);
    return nullptr;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    // Before the links exist: a control's view, once made, stays.
    static const bool factory = (QAccessible::installFactory(LinkFactory), true);
    (void)factory;
}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::SetUserInterface(platform::UserInterface* ui) {
    ui_ = ui;
    for (CHyperLink* link : {manuals_, support_, site_}) {
        if (link) link->SetUserInterface(ui);
    }
}

void CAboutDlg::SetLinkOpener(const LinkOpener& opener) {
    opener_ = opener;
    // Without this flag BindControls would hand an empty, never set opener to the links instead of
    // leaving them their own.
    haveOpener_ = true;
    for (CHyperLink* link : {manuals_, support_, site_}) {
        if (link) link->SetOpener(opener);
    }
}

bool CAboutDlg::Create() {
    if (created_) return true;
    // Set before building, so a setVisible call made along the way returns at once instead of
    // building twice.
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
        // A label takes no focus by default, and without focus it would get no key presses for
        // eventFilter to act on.
        link->setFocusPolicy(Qt::StrongFocus);
        link->installEventFilter(this);
        return link;
    };
    manuals_ = bind(kManualsLink);
    support_ = bind(kSupportLink);
    site_ = bind(kSiteLink);
    res::OrderTabsByPlace(this);
    version_ = res::ControlAs<QLabel>(this, kVersionText);
}

bool CAboutDlg::OnInitDialog() {
    // The qualified name is the text; plain kVersionText is the control's id, 1200.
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

bool CAboutDlg::eventFilter(QObject* watched, QEvent* event) {
    auto* link = qobject_cast<CHyperLink*>(watched);
    if (link && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            link->OnClicked();
            // Swallowed here, or Enter would go on to the dialog and could press its default
            // button too.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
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
