// The password dialog for a share that refused a guest: what it shows, what it
// keeps, and that a cancel or a missing user name keeps nothing.

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "dialogs/smb_password_dlg.h"
#include "helpers/modal_answer.h"

using namespace varnix;
using varnix::testing::ModalAnswer;

class SmbPasswordDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() { platform::SetSmbCredentials(std::nullopt); }
    void showsWhyAndHidesThePassword();
    void keepsWhatWasTypedOnlyWhenAcceptedWithAUser();
};

void SmbPasswordDialogTest::showsWhyAndHidesThePassword() {
    SmbPasswordDialog dialog(QStringLiteral("\\\\SRV\\VarnixJobsNW refused access to a guest"));
    bool shown = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        shown = shown || label->text().contains(QStringLiteral("refused access to a guest"));
    QVERIFY(shown);
    QCOMPARE(dialog.PasswordEdit()->echoMode(), QLineEdit::Password);
    QVERIFY(!dialog.Credentials());  // no user name yet
    dialog.UserEdit()->setText(QStringLiteral("  jo "));
    dialog.PasswordEdit()->setText(QStringLiteral(" se cret "));
    dialog.DomainEdit()->setText(QStringLiteral("OFFICE"));
    const auto credentials = dialog.Credentials();
    QVERIFY(credentials);
    QCOMPARE(QString::fromStdString(credentials->user), QStringLiteral("jo"));
    QCOMPARE(QString::fromStdString(credentials->password), QStringLiteral(" se cret "));
    QCOMPARE(QString::fromStdString(credentials->domain), QStringLiteral("OFFICE"));
}

void SmbPasswordDialogTest::keepsWhatWasTypedOnlyWhenAcceptedWithAUser() {
    const auto fill = [](const QString& user) {
        return std::make_unique<ModalAnswer>([user](QWidget* modal) {
            auto* dialog = qobject_cast<SmbPasswordDialog*>(modal);
            QVERIFY(dialog);
            dialog->UserEdit()->setText(user);
            dialog->PasswordEdit()->setText(QStringLiteral("pw"));
            dialog->accept();
        });
    };
    {
        auto answer = fill(QStringLiteral("jo"));
        QVERIFY(SmbPasswordDialog::AskAndKeep(QStringLiteral("refused"), nullptr));
        QVERIFY(answer->Answered());
    }
    {
        auto answer = fill(QString());
        QVERIFY(!SmbPasswordDialog::AskAndKeep(QStringLiteral("refused"), nullptr));
        QVERIFY(answer->Answered());
    }
    {
        auto answer = ModalAnswer::Reject();
        QVERIFY(!SmbPasswordDialog::AskAndKeep(QStringLiteral("refused"), nullptr));
        QVERIFY(answer->Answered());
    }
}

QTEST_MAIN(SmbPasswordDialogTest)
#include "dialogs_smb_password_test.moc"
