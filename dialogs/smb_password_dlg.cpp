/*
 * Asks for the user name, password and domain of an SMB share and hands them on as credentials,
 * leaving as few copies of the password in memory as it can. Ask runs the dialog and, if the user
 * wishes, stores the answer in the keyring. AskAndKeep also sets the answer for later access,
 * while the asker set up by InstallAsker returns it to the share code that called.
 */
#include "dialogs/smb_password_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "res/off_thread.h"
#include "share/smb/keyring.h"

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
    // Without a keyring there is no tick box, so Ask tests remember_ before reading it.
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
    // A blank user name counts as no answer, even after OK. The password is not trimmed, since
    // spaces may belong to it.
    if (user.isEmpty()) return std::nullopt;
    // The one copy in UTF-8 goes straight into the Secret and is cleared.
    QByteArray typed = password_->text().toUtf8();
    platform::SmbCredentials credentials{user.toStdString(),
                                         std::string_view(typed.constData(), typed.size()),
                                         domain_->text().trimmed().toStdString()};
    // Wiped only after the credentials are built, because the string_view passed to them points
    // into this buffer.
    platform::WipeMemory(typed.data(), static_cast<std::size_t>(typed.size()));
    return credentials;
}

std::optional<platform::SmbCredentials> SmbPasswordDialog::Ask(const QString& problem,
                                                               const std::string& share,
                                                               QWidget* parent) {
    SmbPasswordDialog dialog(problem, parent);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Must come before ForgetPassword, which empties the field.
    auto credentials = accepted ? dialog.Credentials() : std::nullopt;
    dialog.ForgetPassword();
    if (!accepted) return std::nullopt;
    // The keyring entry is filed under the share, so without a share name nothing is stored.
    if (credentials && !share.empty() && dialog.remember_ && dialog.remember_->isChecked())
        platform::KeyringKeep(share, *credentials);
    return credentials;
}

bool SmbPasswordDialog::AskAndKeep(const QString& problem, QWidget* parent) {
    // Read once before the dialog, so that the question, the keyring entry and the credentials set
    // below all concern the same share.
    const std::string share = platform::SmbAccessProblemShare();
    auto credentials = Ask(problem, share, parent);
    if (!credentials) return false;
    if (share.empty())
        platform::SetSmbCredentials(std::move(credentials));
    else
        platform::SetSmbShareCredentials(share, std::move(*credentials));
    return true;
}

void SmbPasswordDialog::ForgetPassword() {
    QString typed = password_->text();
    // A new text drops the edit's own and its undo steps; the last holder clears it.
    password_->setText(QString());
    // While another holder shares the buffer, data() would make a copy, and only that copy would
    // be wiped. The size is in bytes: 8 characters of 2 bytes are 16.
    if (typed.isDetached())
        platform::WipeMemory(typed.data(), static_cast<std::size_t>(typed.size()) * sizeof(QChar));
}

void SmbPasswordDialog::InstallAsker() {
    platform::SetSmbPasswordAsker([](const std::string& share, const std::string& problem) {
        std::optional<platform::SmbCredentials> answer;
        // Without an application object no dialog can be shown, so the caller gets no credentials.
        if (!QCoreApplication::instance()) return answer;
        // Widgets may be used only in the window's thread, while the share code may ask from
        // another. The lambda writes to the local answer, so this call must not return before the
        // dialog has ended.
        res::OnWindowThread([&] {
            answer = Ask(QString::fromStdString(problem), share, QApplication::activeWindow());
        });
        return answer;
    });
}

}  // namespace varnix
