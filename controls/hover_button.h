#pragma once

#include <QPixmap>
#include <QPointer>
#include <QPushButton>

namespace varnix {

// Picture push button: one picture when enabled, one while the pointer is over
// it, one when disabled. Pressed and default states are not drawn; keyboard
// focus is, as a dotted frame inside the edge.
class CHoverButton : public QPushButton {
    Q_OBJECT
  public:
    explicit CHoverButton(QWidget* parent = nullptr);
    ~CHoverButton() override;

    // Bitmap resource numbers, in this order; the same number may serve two roles.
    bool SetBitmaps(int normal, int disabled, int hover);
    // The same with pictures already loaded; a null picture stands for one that
    // could not be loaded: the button then draws itself as a plain text button.
    bool SetPixmaps(const QPixmap& normal, const QPixmap& disabled, const QPixmap& hover);

    // Shown while the pointer hovers over the button, hidden otherwise. Not owned.
    void SetCompanionWindow(QWidget* companion);
    QWidget* CompanionWindow() const { return companion_; }

    bool IsHovering() const { return hovering_; }
    bool IsTracking() const { return tracking_; }
    // The picture the next paint draws (may be null: then the text is drawn).
    const QPixmap& CurrentPicture() const;

    QSize sizeHint() const override;

    // Pixels between the button's edge and its focus frame.
    static constexpr int kFocusInset = 3;
    // True while the button has the focus and the keyboard is in use.
    bool ShowsFocusFrame() const;

  protected:
    void OnMouseHover();
    void OnMouseLeave();

    bool event(QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void RequestTracking();

    // A picture is drawn from its resource when first shown: most buttons
    // start on pages that are hidden, and drawing them all slows the start.
    struct Picture {
        int number = 0;
        mutable bool loaded = true;
        mutable QPixmap pixmap;
        const QPixmap& Get() const;
    };
    Picture normal_;
    Picture disabled_;
    Picture hover_;
    int width_ = 0;
    int height_ = 0;
    bool hovering_ = false;
    bool tracking_ = false;
    bool keyboardFocus_ = false;
    QPixmap adapted_;  // the picture drawn for a dark palette
    qint64 adaptedFrom_ = 0;
    QPointer<QWidget> companion_;
};

}  // namespace varnix
