/*
 * Drives modal windows from timers, because the code under test is usually blocked inside the
 * window's own event loop. A ModalAnswer polls for a modal widget other than the one active at its
 * construction, records what it shows, then runs its action once; the static makers differ only in
 * that action. For a file dialog the action hands over to AnswerFileDialog, which can go on
 * retrying after the action has returned. WaitUntil stands apart and pumps events itself.
 */
#include "helpers/modal_answer.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QThread>
#include <memory>

namespace varnix::testing {

namespace {
constexpr int kPollMs = 10;
}

// The timeout is counted in timer ticks, not clock time: 5000 ms gives 500 polls, 25 ms gives 2,
// and anything under 10 ms still gives one.
ModalAnswer::ModalAnswer(Action action, int timeoutMs)
    : action_(std::move(action)),
      remainingPolls_(std::max(1, timeoutMs / kPollMs)),
      before_(QApplication::activeModalWidget()) {
    timer_.setInterval(kPollMs);
    connect(&timer_, &QTimer::timeout, this, &ModalAnswer::Poll);
    timer_.start();
}

ModalAnswer::~ModalAnswer() = default;

void ModalAnswer::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == before_ || !modal->isVisible()) {
        if (--remainingPolls_ <= 0) timer_.stop();
        return;
    }
    // Stopped before the action runs, since a click may open another window whose event loop would
    // let this timer tick again. The texts are copied first because the action may close the
    // window.
    timer_.stop();
    answered_ = true;
    title_ = modal->windowTitle();
    className_ = QString::fromLatin1(modal->metaObject()->className());
    if (auto* box = qobject_cast<QMessageBox*>(modal)) text_ = box->text();
    if (action_) action_(modal);
}

std::unique_ptr<ModalAnswer> ModalAnswer::Accept(int timeoutMs) {
    return std::make_unique<ModalAnswer>(
        [](QWidget* modal) {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->accept();
        },
        timeoutMs);
}

std::unique_ptr<ModalAnswer> ModalAnswer::Reject(int timeoutMs) {
    return std::make_unique<ModalAnswer>(
        [](QWidget* modal) {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        },
        timeoutMs);
}

std::unique_ptr<ModalAnswer> ModalAnswer::ClickButton(QMessageBox::StandardButton button,
                                                      int timeoutMs) {
    return std::make_unique<ModalAnswer>(
        [button](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) return;
            if (QAbstractButton* b = box->button(button)) {
                b->click();
            } else {
                // A box without the wanted button is rejected, so the blocked caller returns.
                box->reject();
            }
        },
        timeoutMs);
}

std::unique_ptr<ModalAnswer> ModalAnswer::ChooseFile(const QString& path, int timeoutMs) {
    return std::make_unique<ModalAnswer>(
        [path](QWidget* modal) {
            // timeoutMs limits only the wait for the window; the dialog's retries use their own
            // default.
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) AnswerFileDialog(dialog, path);
        },
        timeoutMs);
}

void AnswerFileDialog(QFileDialog* dialog, const QString& path, int timeoutMs) {
    if (path.isEmpty()) {
        dialog->reject();
        return;
    }
    const QFileInfo target(path);
    const bool folder = dialog->fileMode() == QFileDialog::Directory;
    // A folder browser returns the folder it shows; a file dialog the name in
    // its name box, taken in the folder it shows, unless a row of its list is
    // selected.
    const QString shownFolder = folder ? target.absoluteFilePath() : target.absolutePath();
    // For the file /a/b.txt the shown folder is /a and the expected result /a/b.txt; for the
    // folder /a both are /a.
    const QString expected = QDir::cleanPath(target.absoluteFilePath());
    // The timer belongs to the dialog, so it ends with it however it closes.
    auto* retry = new QTimer(dialog);
    retry->setInterval(kPollMs);
    int tries = std::max(1, timeoutMs / kPollMs);
    // The try count lives in the lambda, so the copy given to connect counts separately from the
    // direct call below.
    auto attempt = [dialog, retry, shownFolder, expected, folder, tries]() mutable {
        if (!dialog->isVisible()) {
            retry->stop();
            return;
        }
        if (--tries < 0) {
            retry->stop();
            dialog->reject();
            return;
        }
        if (QDir(dialog->directory()).absolutePath() != shownFolder)
            dialog->setDirectory(shownFolder);
        const QStringList before = dialog->selectedFiles();
        if (before.size() != 1 || QDir::cleanPath(before.first()) != expected) {
            for (auto* view : dialog->findChildren<QAbstractItemView*>()) {
                if (view->selectionModel()) view->selectionModel()->clear();
            }
        }
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            const QString text = folder ? QString() : QFileInfo(expected).fileName();
            if (name->text() != text) name->setText(text);
        }
        // Read again because the steps above may have changed the result; a mismatch waits for the
        // next tick.
        const QStringList chosen = dialog->selectedFiles();
        if (chosen.size() == 1 && QDir::cleanPath(chosen.first()) == expected) {
            retry->stop();
            // QFileDialog::accept is protected; the dialog's own way in is QDialog's.
            static_cast<QDialog*>(dialog)->accept();
        }
    };
    QObject::connect(retry, &QTimer::timeout, retry, attempt);
    retry->start();
    // Called after start(), so that a first try that succeeds can stop the timer for good.
    attempt();
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, kPollMs);
        // processEvents returns at once when nothing is pending, so this sleep prevents a busy
        // loop.
        QThread::msleep(1);
    }
    return true;
}

}  // namespace varnix::testing
