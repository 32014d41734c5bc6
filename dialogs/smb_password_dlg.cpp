#include "dialogs/smb_password_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QVBoxLayout>

#include "platform/keyring.h"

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
    if (platform::KeyringAvailable()) {
        remember_ = new QCheckBox(tr("&Remember in the keyring"), this);
        form->addRow(QString(), remember_);
    }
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

std::optional<platform::SmbCredentials> SmbPasswordDialog::Ask(const QString& problem,
                                                               const std::string& share,
                                                               QWidget* parent) {
    SmbPasswordDialog dialog(problem, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    auto credentials = dialog.Credentials();
    if (credentials && !share.empty() && dialog.remember_ && dialog.remember_->isChecked())
        platform::KeyringKeep(share, *credentials);
    return credentials;
}

bool SmbPasswordDialog::AskAndKeep(const QString& problem, QWidget* parent) {
    const std::string share = platform::SmbAccessProblemShare();
    auto credentials = Ask(problem, share, parent);
    if (!credentials) return false;
    if (share.empty())
        platform::SetSmbCredentials(std::move(credentials));
    else
        platform::SetSmbShareCredentials(share, std::move(*credentials));
    return true;
}

void SmbPasswordDialog::InstallAsker() {
    platform::SetSmbPasswordAsker([](const std::string& share, const std::string& problem) {
        std::optional<platform::SmbCredentials> answer;
        const auto ask = [&] {
            answer = Ask(QString::fromStdString(problem), share, QApplication::activeWindow());
        };
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return answer;
        if (QThread::currentThread() == app->thread())
            ask();
        else
            QMetaObject::invokeMethod(app, ask, Qt::BlockingQueuedConnection);
        return answer;
    });
}

}  // namespace varnix
