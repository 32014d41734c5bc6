#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "share/smb/smb.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace varnix {

// Asks the user name and password for a share that refused a guest. What is
// typed stays in memory; with "Remember" (offered only while the desktop's
// Secret Service answers) it goes into the keyring too, never into a file.
class SmbPasswordDialog : public QDialog {
    Q_OBJECT
  public:
    // problem: why the share refused access, shown above the fields.
    explicit SmbPasswordDialog(const QString& problem, QWidget* parent = nullptr);

    QLineEdit* UserEdit() const { return user_; }
    QLineEdit* PasswordEdit() const { return password_; }
    QLineEdit* DomainEdit() const { return domain_; }
    // nullptr when no keyring is there to remember in.
    QCheckBox* RememberBox() const { return remember_; }

    // What was typed; nullopt without a user name.
    std::optional<platform::SmbCredentials> Credentials() const;
    // Clears the password field and what it held.
    void ForgetPassword();

    // Shows the dialog; when it is accepted with a user name, returns what was
    // typed, kept in the keyring for share ("NAME/SHARE") when Remember is ticked.
    static std::optional<platform::SmbCredentials> Ask(const QString& problem,
                                                       const std::string& share, QWidget* parent);

    // Ask() for the share of the last refused access (SmbAccessProblemShare()),
    // keeping the answer for that share from now on (for every share when none
    // is known). True when the user gave credentials.
    static bool AskAndKeep(const QString& problem, QWidget* parent);

    // Lets every access to a share that refuses a guest ask, on the window's
    // thread, once per share and run (SetSmbPasswordAsker()).
    static void InstallAsker();

  private:
    QLineEdit* user_;
    QLineEdit* password_;
    QLineEdit* domain_;
    QCheckBox* remember_ = nullptr;
};

}  // namespace varnix
