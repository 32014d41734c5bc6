// The password dialog for a share that refused a guest: what it shows, what it
// keeps, and that a cancel or a missing user name keeps nothing.

#include <sys/stat.h>

#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QTest>
#include <atomic>
#include <thread>

#include "dialogs/smb_password_dlg.h"
#include "helpers/modal_answer.h"
#include "platform/files.h"
#include "share/smb/keyring.h"

using namespace varnix;
using varnix::testing::ModalAnswer;

// Runs the share password dialog without a user by arming a ModalAnswer that fills in, accepts or
// rejects the dialog when it comes up. The answer has to exist before the asking call, because
// that call does not return until the dialog is closed. Two tests depend on the environment and
// skip without it: one needs a keyring, the other a Samba server. Credentials are kept for the
// whole process, so cleanup drops them after each test.
class SmbPasswordDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() { platform::SetSmbCredentials(std::nullopt); }
    void showsWhyAndHidesThePassword();
    void keepsWhatWasTypedOnlyWhenAcceptedWithAUser();
    void remembersInTheKeyringOnlyWhenTicked();
    void aShareReadOnAnotherThreadAsksOnTheWindowsThreadOnce();
};

void SmbPasswordDialogTest::showsWhyAndHidesThePassword() {
    SmbPasswordDialog dialog(QStringLiteral("\\\\SRV\\VarnixJobsNW refused access to a guest"));
    bool shown = false;
    // The reason is looked for in any label, so the test does not depend on which one shows it.
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        shown = shown || label->text().contains(QStringLiteral("refused access to a guest"));
    QVERIFY(shown);
    QCOMPARE(dialog.PasswordEdit()->echoMode(), QLineEdit::Password);
    QVERIFY(!dialog.Credentials());  // no user name yet
    // Spaces around the user name are dropped, "  jo " giving "jo", while a password's spaces
    // belong to it and stay.
    dialog.UserEdit()->setText(QStringLiteral("  jo "));
    dialog.PasswordEdit()->setText(QStringLiteral(" se cret "));
    dialog.DomainEdit()->setText(QStringLiteral("OFFICE"));
    const auto credentials = dialog.Credentials();
    QVERIFY(credentials);
    QCOMPARE(QString::fromStdString(credentials->user), QStringLiteral("jo"));
    QCOMPARE(QString::fromUtf8(credentials->password.c_str()), QStringLiteral(" se cret "));
    QCOMPARE(QString::fromStdString(credentials->domain), QStringLiteral("OFFICE"));
}

void SmbPasswordDialogTest::keepsWhatWasTypedOnlyWhenAcceptedWithAUser() {
    const auto fill = [](const QString& user) {
        // The user name is captured by value, since the lambda runs later, when the temporary
        // string passed to fill is gone.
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
        // Accepting is not enough: with an empty user name the call still reports that nothing was
        // given.
        auto answer = fill(QString());
        QVERIFY(!SmbPasswordDialog::AskAndKeep(QStringLiteral("refused"), nullptr));
        QVERIFY(answer->Answered());
    }
    {
        auto answer = ModalAnswer::Reject();
        QVERIFY(!SmbPasswordDialog::AskAndKeep(QStringLiteral("refused"), nullptr));
        // A false result could also come from a dialog that did not open, so the answer must have
        // been used.
        QVERIFY(answer->Answered());
    }
}

void SmbPasswordDialogTest::remembersInTheKeyringOnlyWhenTicked() {
    {
        SmbPasswordDialog dialog(QStringLiteral("refused"));
        // Offered only where a Secret Service answers.
        QCOMPARE(dialog.RememberBox() != nullptr, platform::KeyringAvailable());
    }
    // The skip stands after the check of the box, which holds with or without a keyring.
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
        // The unticked case runs first: once kim is stored under this key, the lookup could no
        // longer show that jo was not.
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
        QCOMPARE(QString::fromUtf8(kept->password.c_str()), QStringLiteral("typed pw"));
    }
}

void SmbPasswordDialogTest::aShareReadOnAnotherThreadAsksOnTheWindowsThreadOnce() {
    const QByteArray user = qgetenv("VARNIX_TEST_SMB_USER");
    if (user.isEmpty()) QSKIP("with a Samba server: run by tests/e2e/smb_ask.sh");
    // The asker must be in place before the first read, which has no window of its own to ask
    // from.
    SmbPasswordDialog::InstallAsker();
    const auto readBeside = [] {
        // As the status dialog reads: on a thread of its own while the windows run.
        std::atomic<int> result{-1};
        // The loop keeps this thread handling events while the reader waits; joining straight away
        // would leave nobody to run the dialog.
        QEventLoop loop;
        std::thread reader([&] {
            std::time_t changed = 0;
            result = platform::ModificationTime("smb://127.0.0.1/VarnixJobsNW", changed);
            // Queued, the quit waits for the loop even if the read ends before exec() starts; a
            // direct call that early would be lost.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        reader.join();
        return result.load();
    };
    bool onWindowThread = false;
    auto typed = std::make_unique<ModalAnswer>([&](QWidget* modal) {
        auto* dialog = qobject_cast<SmbPasswordDialog*>(modal);
        QVERIFY(dialog);
        onWindowThread = QThread::currentThread() == qApp->thread();
        dialog->UserEdit()->setText(QString::fromLocal8Bit(user));
        dialog->PasswordEdit()->setText(
            QString::fromLocal8Bit(qgetenv("VARNIX_TEST_SMB_PASSWORD")));
        dialog->accept();
    });
    // The result starts at -1, so 0 shows that the read ended and succeeded.
    QCOMPARE(readBeside(), 0);
    QVERIFY(typed->Answered());
    QVERIFY(onWindowThread);
    // This answer would turn down a second dialog, so the read succeeds only on what was typed
    // before.
    auto again = ModalAnswer::Reject(500);
    QCOMPARE(readBeside(), 0);
    QVERIFY(!again->Answered());  // given once, for the rest of the run
}

QTEST_MAIN(SmbPasswordDialogTest)
#include "dialogs_smb_password_test.moc"
