/*
 * Runs work away from the window thread while the window keeps painting but takes no input, and
 * shows a progress window once a copy reports. Run waits in an event loop with a filter on the
 * application. The copy's reports land in latest_ and copying_ under a mutex, and a timer on the
 * window thread shows the newest. Cancel travels the other way: it sets cancelled_, which the copy
 * learns from the result of its next report.
 */
#include "wizard/background_work.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "job/local_items.h"
#include "job/request.h"
#include "job/text_format.h"
#include "res/system_text.h"

namespace varnix {

namespace {

using platform::Answer;
using platform::Buttons;

constexpr int kPollMs = 50;
// The bar has a scale of its own, so that large byte totals need not fit its int range.
constexpr int kBarSteps = 1000;

using res::FromSystem;

// Paint, resize and timer events are not listed, so a held window still draws itself.
bool IsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
    }
}

}  // namespace

// ---- Progress window ----

CCopyProgressDlg::CCopyProgressDlg(QWidget* parent)
    : QDialog(parent),
      file_(new QLabel(this)),
      amount_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
    setWindowTitle(QStringLiteral("Copying..."));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // File names are shown literally, even when they contain something that looks like markup.
    file_->setTextFormat(Qt::PlainText);
    file_->setMinimumWidth(380);
    amount_->setTextFormat(Qt::PlainText);
    bar_->setRange(0, kBarSteps);
    bar_->setTextVisible(false);
    bar_->setAccessibleName(QStringLiteral("Copy progress"));
    cancel_->setAccessibleName(QStringLiteral("Cancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(file_);
    layout->addWidget(bar_);
    layout->addWidget(amount_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    setSizeGripEnabled(false);
    // Escape and the title bar's close button also end in reject, so all three ways to cancel
    // behave alike.
    connect(cancel_, &QPushButton::clicked, this, &CCopyProgressDlg::reject);
    Show({});
}

void CCopyProgressDlg::Show(const platform::CopyProgress& progress) {
    const std::string name = GetFileNamePart(progress.currentFile);
    file_->setText(name.empty() ? QStringLiteral("Copying...")
                                : QStringLiteral("Copying %1").arg(FromSystem(name)));
    file_->setToolTip(FromSystem(progress.currentFile));
    amount_->setText(QStringLiteral("%1 of %2, %3 of %4 files")
                         .arg(FromSystem(FormatSize(progress.bytesDone)),
                              FromSystem(FormatSize(progress.bytesTotal)))
                         .arg(progress.filesDone)
                         .arg(progress.filesTotal));
    // Bytes decide when there are any: 300 of 1200 give step 250. A copy of only empty files goes
    // by the file count, and with nothing to count the bar stays at 0.
    int steps = 0;
    if (progress.bytesTotal > 0) {
        steps = static_cast<int>(progress.bytesDone * kBarSteps / progress.bytesTotal);
    } else if (progress.filesTotal > 0) {
        steps = static_cast<int>(progress.filesDone * kBarSteps / progress.filesTotal);
    }
    // The amount done can pass a total measured earlier, so the step is capped.
    bar_->setValue(std::min(steps, kBarSteps));
}

QString CCopyProgressDlg::FileText() const { return file_->text(); }
QString CCopyProgressDlg::AmountText() const { return amount_->text(); }

void CCopyProgressDlg::reject() {
    // The window stays until the copy has stopped; the work hides it then.
    if (cancelled_) return;
    // Escape can still arrive with the button disabled; the flag keeps the signal to one.
    cancelled_ = true;
    cancel_->setEnabled(false);
    file_->setText(QStringLiteral("Cancelling..."));
    emit cancelRequested();
}

// ---- Background work ----

BackgroundWork::BackgroundWork(QWidget* window, platform::UserInterface& ui)
    : window_(window), ui_(ui), poll_(new QTimer(this)) {
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, &BackgroundWork::ShowProgress);
}

BackgroundWork::~BackgroundWork() { delete progress_.data(); }

void BackgroundWork::Run(const std::function<void()>& work) {
    // Tells a cursor set on the window itself from an inherited one. Setting an inherited cursor
    // back explicitly would cut the window off from later changes of its parent's, so that case is
    // unset instead.
    const bool ownCursor = window_ && window_->testAttribute(Qt::WA_SetCursor);
    const QCursor cursor = window_ ? window_->cursor() : QCursor();
    if (window_) window_->setCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
    poll_->start();

    // The window's input is held by the filter, not by the loop: the progress
    // window's Cancel and the questions take theirs.
    try {
        res::OffThread().Wait(work, QEventLoop::AllEvents);
    } catch (...) {
        // The work reports its own failures.
    }

    // Reached after a throw as well, so the timer, the filter and the cursor are put back however
    // the work ends.
    poll_->stop();
    if (progress_) progress_->hide();
    qApp->removeEventFilter(this);
    if (window_) {
        if (ownCursor) {
            window_->setCursor(cursor);
        } else {
            window_->unsetCursor();
        }
    }
}

bool BackgroundWork::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // The progress window and message boxes are windows of their own, so their events pass even
    // though window_ is their parent.
    if (!widget || !window_ || widget->window() != window_) return false;
    if (event->type() == QEvent::Close) {
        // A close goes through unless it is refused.
        event->ignore();
        return true;
    }
    return IsInput(event->type());
}

void BackgroundWork::ShowProgress() {
    platform::CopyProgress progress;
    {
        // Held only to copy the values, so the copying thread does not wait while widgets are
        // updated.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!copying_) return;
        progress = latest_;
    }
    // Created at the first report, so work that copies nothing never shows a window.
    if (!progress_) {
        progress_ = new CCopyProgressDlg(window_);
        connect(progress_, &CCopyProgressDlg::cancelRequested, this, [this] { cancelled_ = true; });
    }
    progress_->Show(progress);
    if (!progress_->isVisible()) progress_->show();
}

void BackgroundWork::EndCopy() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleared before hiding, or the next timer tick would show the window again.
        copying_ = false;
    }
    if (progress_) progress_->hide();
}

// Only stores the report, so a fast copy is not slowed by drawing; reports between two ticks are
// overwritten. False tells the copy to stop.
bool BackgroundWork::CopyReporter::Progress(const platform::CopyProgress& progress) {
    {
        std::lock_guard<std::mutex> lock(owner_.mutex_);
        owner_.latest_ = progress;
        owner_.copying_ = true;
    }
    return !owner_.cancelled_;
}

bool BackgroundWork::CopyReporter::ConfirmReplace(const std::string& target) {
    if (owner_.cancelled_) return false;
    // Stays No unless the question is answered, so a file is replaced only on an explicit Yes.
    Answer answer = Answer::No;
    res::OnWindowThread([&] {
        owner_.ShowProgress();  // the question is about the copy the window shows
        answer = owner_.ui_.Message(
            FormatText("The file %s already exists.\nDo you want to replace it?", target),
            "Warning", Buttons::YesNo);
    });
    // A cancel that came while the question was open wins over a Yes.
    return answer == Answer::Yes && !owner_.cancelled_;
}

}  // namespace varnix
