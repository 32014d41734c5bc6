#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <mutex>

#include "platform/files.h"
#include "platform/ui.h"
#include "res/off_thread.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace varnix {

// The window of a data copy: bytes and files done of the total, the file being
// copied, and Cancel. Closing it or Escape is Cancel too.
class CCopyProgressDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CCopyProgressDlg(QWidget* parent = nullptr);

    void Show(const platform::CopyProgress& progress);
    bool Cancelled() const { return cancelled_; }
    QPushButton* CancelButton() const { return cancel_; }
    QProgressBar* Bar() const { return bar_; }
    // The texts shown: the file, then the amounts.
    QString FileText() const;
    QString AmountText() const;

    void reject() override;

  signals:
    void cancelRequested();

  private:
    QLabel* file_;
    QLabel* amount_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    bool cancelled_ = false;
};

// A submission runs off the window's thread (res::OffThread) while the
// window's event loop goes on. Meanwhile the window repaints but takes no
// input and shows the wait cursor; a data copy shows its progress window. One
// object for one run.
class BackgroundWork : public QObject {
    Q_OBJECT
  public:
    // ui answers the questions (on the window's thread); not owned.
    BackgroundWork(QWidget* window, platform::UserInterface& ui);
    ~BackgroundWork() override;

    // For the work: questions and file dialogs, asked on the window's thread.
    platform::UserInterface& Ui() { return questions_; }
    // For the work's data copy: progress to the window, Cancel and the replace
    // question back.
    platform::CopyObserver& Observer() { return observer_; }

    // Runs work off the window's thread; returns when it has ended.
    void Run(const std::function<void()>& work);

    // The progress window (made on the first report of a copy), nullptr before.
    CCopyProgressDlg* ProgressWindow() const { return progress_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class CopyReporter : public platform::CopyObserver {
      public:
        explicit CopyReporter(BackgroundWork& owner) : owner_(owner) {}
        bool Progress(const platform::CopyProgress& progress) override;
        bool ConfirmReplace(const std::string& target) override;

      private:
        BackgroundWork& owner_;
    };

    // On the window's thread: a question that is not about the copy is asked
    // once the copy is over.
    void EndCopy();
    void ShowProgress();

    QPointer<QWidget> window_;
    platform::UserInterface& ui_;
    res::WindowThreadUi questions_{ui_, [this] { EndCopy(); }};
    CopyReporter observer_{*this};
    QPointer<CCopyProgressDlg> progress_;
    QTimer* poll_;

    std::mutex mutex_;
    platform::CopyProgress latest_;  // guarded by mutex_
    bool copying_ = false;           // guarded by mutex_
    std::atomic<bool> cancelled_{false};
};

}  // namespace varnix
