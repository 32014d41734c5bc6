// The password dialog for a share that refused a guest: what it shows, what it
// keeps, and that a cancel or a missing user name keeps nothing.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "dialogs/smb_password_dlg.h"
#include "helpers/modal_answer.h"
#include "platform/keyring.h"

using namespace varnix;
using varnix::testing::ModalAnswer;

class SmbPasswordDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() { platform::SetSmbCredentials(std::nullopt); }
    void showsWhyAndHidesThePassword();
    void keepsWhatWasTypedOnlyWhenAcceptedWithAUser();
    void remembersInTheKeyringOnlyWhenTicked();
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

void SmbPasswordDialogTest::remembersInTheKeyringOnlyWhenTicked() {
    {
        SmbPasswordDialog dialog(QStringLiteral("refused"));
        // Offered only where a Secret Service answers.
        QCOMPARE(dialog.RememberBox() != nullptr, platform::KeyringAvailable());
    }
    if (qgetenv("VARNIX_TEST_KEYRING") != "present")
        QSKIP("with a keyring: run by tests/e2e/smb_keyring.sh");
    QVERIFY(platform::KeyringAvailable());
    const auto answer = [](const QString& user, bool remember) {
        return std::make_unique<ModalAnswer>([=](QWidget* modal) {
            auto* dialog = qobject_cast<SmbPasswordDialog*>(modal);
            QVERIFY(dialog && dialog->RememberBox());
            dialog->UserEdit()->setText(user);
            dialog->PasswordEdit()->setText(QStringLiteral("typed pw"));
            dialog->RememberBox()->setChecked(remember);
            dialog->accept();
        });
    };
    {
        auto typed = answer(QStringLiteral("jo"), false);
        QVERIFY(SmbPasswordDialog::Ask(QStringLiteral("refused"), "SRV2/VarnixJobsNW", nullptr));
        QVERIFY(!platform::KeyringFind("SRV2/VarnixJobsNW"));
    }
    {
        auto typed = answer(QStringLiteral("kim"), true);
        const auto given =
            SmbPasswordDialog::Ask(QStringLiteral("refused"), "SRV2/VarnixJobsNW", nullptr);
        QVERIFY(given);
        const auto kept = platform::KeyringFind("SRV2/VarnixJobsNW");
        QVERIFY(kept);
        QCOMPARE(QString::fromStdString(kept->user), QStringLiteral("kim"));
        QCOMPARE(QString::fromStdString(kept->password), QStringLiteral("typed pw"));
    }
}

QTEST_MAIN(SmbPasswordDialogTest)
#include "dialogs_smb_password_test.moc"
