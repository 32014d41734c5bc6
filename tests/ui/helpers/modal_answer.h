#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QFileDialog;
class QWidget;

namespace varnix::testing {

// Answers the next modal window that the code under test opens (a QDialog, a
// QMessageBox, a file dialog): a timer polls for the active modal widget that
// was not there when the answerer was made and runs the action on it once.
// Make it just before the call that opens the window:
//
//   auto answer = ModalAnswer::ClickButton(QMessageBox::Yes);
//   page.OnSave();
//   QVERIFY(answer->Answered());
//   QCOMPARE(answer->Text(), "...");
//
// When nothing modal appears within `timeoutMs` the answerer gives up, so a
// test that expected a window fails on Answered() rather than hanging.
class ModalAnswer : public QObject {
    Q_OBJECT
  public:
    using Action = std::function<void(QWidget* modal)>;

    explicit ModalAnswer(Action action, int timeoutMs = 5000);
    ~ModalAnswer() override;
    ModalAnswer(ModalAnswer&&) = delete;

    static std::unique_ptr<ModalAnswer> Accept(int timeoutMs = 5000);
    static std::unique_ptr<ModalAnswer> Reject(int timeoutMs = 5000);
    // A message box's standard button (Yes, No, Ok, Cancel...).
    static std::unique_ptr<ModalAnswer> ClickButton(QMessageBox::StandardButton button,
                                                    int timeoutMs = 5000);
    // A file dialog: selects `path` (the folder, in a folder browser) and
    // accepts; an empty path rejects. See AnswerFileDialog.
    static std::unique_ptr<ModalAnswer> ChooseFile(const QString& path, int timeoutMs = 5000);

    bool Answered() const { return answered_; }
    // What the window showed: its title, and for a message box its text.
    QString Title() const { return title_; }
    QString Text() const { return text_; }
    QString ClassName() const { return className_; }

  private:
    void Poll();

    Action action_;
    QTimer timer_;
    int remainingPolls_;
    QPointer<QWidget> before_;
    bool answered_ = false;
    QString title_;
    QString text_;
    QString className_;
};

// Makes the open file dialog return `path` (a folder browser: the folder) and
// closes it. Qt's file dialog fills its list in the background and keeps
// typing focus in its name box, so selectFile() followed by accept() may
// return another name, or be refused and leave the dialog open. This shows
// the folder, writes the name into the name box itself and accepts only once
// the dialog reports exactly `path`, retrying for up to `timeoutMs`; then it
// rejects, so a test fails on the returned name instead of hanging.
void AnswerFileDialog(QFileDialog* dialog, const QString& path, int timeoutMs = 5000);

// Runs the widget's event loop until `done` is true or `timeoutMs` has passed.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

}  // namespace varnix::testing
