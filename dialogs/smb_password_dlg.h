#pragma once

#include <QDialog>
#include <optional>

#include "platform/smb.h"

class QLabel;
class QLineEdit;

namespace varnix {

// Asks the user name and password for a share that refused a guest. What is
// typed stays in memory (SetSmbCredentials); it is never written anywhere.
class SmbPasswordDialog : public QDialog {
    Q_OBJECT
  public:
    // problem: why the share refused access, shown above the fields.
    explicit SmbPasswordDialog(const QString& problem, QWidget* parent = nullptr);

    QLineEdit* UserEdit() const { return user_; }
    QLineEdit* PasswordEdit() const { return password_; }
    QLineEdit* DomainEdit() const { return domain_; }

    // What was typed; nullopt without a user name.
    std::optional<platform::SmbCredentials> Credentials() const;

    // Shows the dialog and, when it is accepted with a user name, keeps what was
    // typed for the shares from now on. True when the user gave credentials.
    static bool AskAndKeep(const QString& problem, QWidget* parent);

  private:
    QLineEdit* user_;
    QLineEdit* password_;
    QLineEdit* domain_;
};

}  // namespace varnix
