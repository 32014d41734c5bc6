#include "dialogs/smb_password_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace varnix {

SmbPasswordDialog::SmbPasswordDialog(const QString& problem, QWidget* parent)
    : QDialog(parent),
      user_(new QLineEdit(this)),
      password_(new QLineEdit(this)),
      domain_(new QLineEdit(this)) {
    setWindowTitle(tr("Server Password"));
    auto* text = new QLabel(problem, this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    password_->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(tr("&User name:"), user_);
    form->addRow(tr("&Password:"), password_);
    form->addRow(tr("&Domain:"), domain_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

std::optional<platform::SmbCredentials> SmbPasswordDialog::Credentials() const {
    const QString user = user_->text().trimmed();
    if (user.isEmpty()) return std::nullopt;
    return platform::SmbCredentials{user.toStdString(), password_->text().toStdString(),
                                    domain_->text().trimmed().toStdString()};
}

bool SmbPasswordDialog::AskAndKeep(const QString& problem, QWidget* parent) {
    SmbPasswordDialog dialog(problem, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    auto credentials = dialog.Credentials();
    if (!credentials) return false;
    platform::SetSmbCredentials(std::move(credentials));
    return true;
}

}  // namespace varnix
