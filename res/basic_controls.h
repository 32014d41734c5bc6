#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>
#include <QWidget>

namespace varnix::res {

// A static control: a label, a picture or an icon. With the notify style it
// reports clicks; without it the mouse goes through to what lies beneath.
class StaticControl : public QLabel {
    Q_OBJECT
  public:
    explicit StaticControl(QWidget* parent = nullptr);
    void SetNotify(bool notify);
    bool Notify() const { return notify_; }
    // A picture, drawn as it is in a light palette and with light ink in a
    // dark one (res::PictureFor), following palette changes.
    void SetPicture(const QPixmap& picture);
    const QPixmap& Picture() const { return picture_; }

  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    bool notify_ = false;
    bool pressed_ = false;
    QPixmap picture_;
};

// A group box drawn the Windows way: the caption sits on the frame's top line,
// the frame is etched (a single line when flat), nothing is filled. It holds no
// children; the controls it frames are its siblings.
class GroupBoxControl : public QGroupBox {
    Q_OBJECT
  public:
    explicit GroupBoxControl(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// Screen readers' views of these controls; before the first window is built,
// as a control's view, once made, stays.
void InstallAccessibleFactories();

// A report list: rows in columns, a table to a screen reader. When it gets the
// focus a screen reader hears its current row (the selected one); a row made
// current while the focus is elsewhere is not announced as focused.
class ReportList : public QTreeWidget {
    Q_OBJECT
  public:
    explicit ReportList(QWidget* parent = nullptr);

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};

// Spin arrows beside an edit ("buddy"), the way the Windows up-down control
// works: the arrows step the position within the range (up raises it) and,
// with SetBuddyInt, write it into the buddy as a decimal number; with
// ArrowKeys the Up and Down keys in the buddy step it too. The position is
// read back from the buddy's text before each step, so typed numbers count.
class UpDownControl : public QWidget {
    Q_OBJECT
  public:
    explicit UpDownControl(QWidget* parent = nullptr);

    // Attaches the buddy; with alignRight the control moves inside the buddy's
    // right edge and the buddy narrows by the control's width.
    void SetBuddy(QLineEdit* buddy, bool alignRight);
    QLineEdit* Buddy() const { return buddyAlive_ ? buddy_ : nullptr; }
    void SetSetBuddyInt(bool on) { setBuddyInt_ = on; }
    void SetArrowKeys(bool on) { arrowKeys_ = on; }

    void SetRange(int lower, int upper);
    int Lower() const { return lower_; }
    int Upper() const { return upper_; }
    void SetPos(int pos);
    int Pos() const;  // from the buddy's text when there is a buddy
    void StepBy(int delta);

  signals:
    // After the position changed by an arrow or key.
    void positionChanged(int pos);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The guard is of the base class: a buddy half destroyed is no QLineEdit any more.
    QLineEdit* buddy_ = nullptr;
    QPointer<QObject> buddyAlive_;
    bool setBuddyInt_ = false;
    bool arrowKeys_ = false;
    int lower_ = 0;
    int upper_ = 100;
    int pos_ = 0;
    int pressed_ = 0;  // +1 upper arrow, -1 lower arrow, 0 none
};

}  // namespace varnix::res
