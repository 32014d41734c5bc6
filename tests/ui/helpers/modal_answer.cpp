#include "helpers/modal_answer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QThread>
#include <memory>

namespace varnix::testing {

namespace {
constexpr int kPollMs = 10;
}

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
                box->reject();
            }
        },
        timeoutMs);
}

std::unique_ptr<ModalAnswer> ModalAnswer::ChooseFile(const QString& path, int timeoutMs) {
    return std::make_unique<ModalAnswer>(
        [path](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) return;
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            if (dialog->fileMode() == QFileDialog::Directory) {
                // A folder browser returns the folder it shows.
                dialog->setDirectory(path);
            } else {
                dialog->selectFile(path);
            }
            // QFileDialog::accept is protected; the dialog's own way in is QDialog's.
            static_cast<QDialog*>(dialog)->accept();
        },
        timeoutMs);
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, kPollMs);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace varnix::testing
