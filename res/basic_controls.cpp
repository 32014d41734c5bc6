#include "res/basic_controls.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

#include "res/contrast.h"

namespace varnix::res {

StaticControl::StaticControl(QWidget* parent) : QLabel(parent) {}

void StaticControl::SetNotify(bool notify) {
    notify_ = notify;
    setAttribute(Qt::WA_TransparentForMouseEvents, !notify);
}

void StaticControl::SetPicture(const QPixmap& picture) {
    picture_ = picture;
    setPixmap(PictureFor(picture_, palette()));
}

void StaticControl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange && !picture_.isNull())
        setPixmap(PictureFor(picture_, palette()));
    QLabel::changeEvent(event);
}

void StaticControl::mousePressEvent(QMouseEvent* event) {
    if (notify_ && event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void StaticControl::mouseReleaseEvent(QMouseEvent* event) {
    if (notify_ && event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        event->accept();
        if (rect().contains(event->position().toPoint())) emit clicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

GroupBoxControl::GroupBoxControl(QWidget* parent) : QGroupBox(parent) {}

void GroupBoxControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics fm(font());
    const int top = fm.height() / 2;
    const QRect frame = rect().adjusted(0, top, -1, -1);
    const QPalette& pal = palette();
    if (isFlat()) {
        painter.setPen(pal.color(QPalette::Dark));
        painter.drawRect(frame);
    } else {
        painter.setPen(pal.color(QPalette::Light));
        painter.drawRect(frame.translated(1, 1));
        painter.setPen(pal.color(QPalette::Dark));
        painter.drawRect(frame);
    }
    const QString text = title();
    if (text.isEmpty()) return;
    // The caption starts one average character in and blanks the line behind it.
    const int average = fm.horizontalAdvance(QStringLiteral(
                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                        52;
    const int indent = std::max(4, average + 2);
    QRect caption(indent, 0, fm.horizontalAdvance(text) + 4, fm.height());
    caption = caption.intersected(rect());
    painter.fillRect(caption, pal.color(backgroundRole()));
    painter.setPen(
        pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(caption, Qt::AlignCenter | Qt::TextShowMnemonic, text);
}

UpDownControl::UpDownControl(QWidget* parent) : QWidget(parent) {}

void UpDownControl::SetBuddy(QLineEdit* buddy, bool alignRight) {
    if (QLineEdit* old = Buddy()) old->removeEventFilter(this);
    buddy_ = buddy;
    buddyAlive_ = buddy;
    if (!buddy) return;
    buddy->installEventFilter(this);
    if (alignRight) {
        const QRect b = buddy->geometry();
        const int w = std::min(width(), b.width());
        setGeometry(b.right() - w + 1, b.top(), w, b.height());
        buddy->resize(b.width() - w, b.height());
    }
    if (setBuddyInt_) buddy->setText(QString::number(pos_));
}

void UpDownControl::SetRange(int lower, int upper) {
    // Like the Windows control, a new range leaves the buddy's text alone.
    lower_ = lower;
    upper_ = upper;
    pos_ = std::clamp(pos_, std::min(lower_, upper_), std::max(lower_, upper_));
}

void UpDownControl::SetPos(int pos) {
    pos_ = std::clamp(pos, std::min(lower_, upper_), std::max(lower_, upper_));
    if (QLineEdit* buddy = Buddy(); setBuddyInt_ && buddy) buddy->setText(QString::number(pos_));
    update();
}

int UpDownControl::Pos() const {
    if (QLineEdit* buddy = Buddy(); setBuddyInt_ && buddy) {
        bool ok = false;
        const int value = buddy->text().trimmed().toInt(&ok);
        if (ok) return std::clamp(value, std::min(lower_, upper_), std::max(lower_, upper_));
    }
    return pos_;
}

void UpDownControl::StepBy(int delta) {
    // The up arrow moves towards the upper end of the range, whichever way it runs.
    const int step = upper_ >= lower_ ? delta : -delta;
    const int before = Pos();
    SetPos(before + step);
    if (pos_ != before) emit positionChanged(pos_);
}

void UpDownControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int half = height() / 2;
    const QRect parts[2] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
    for (int i = 0; i < 2; ++i) {
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = parts[i];
        button.state |= QStyle::State_Raised;
        if ((i == 0 && pressed_ == 1) || (i == 1 && pressed_ == -1)) {
            button.state |= QStyle::State_Sunken;
            button.state &= ~QStyle::State_Raised;
        }
        style()->drawControl(QStyle::CE_PushButtonBevel, &button, &painter, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = parts[i].adjusted(2, 1, -2, -1);
        style()->drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                               &arrow, &painter, this);
    }
}

void UpDownControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) return;
    pressed_ = event->position().y() < height() / 2 ? 1 : -1;
    StepBy(pressed_);
    update();
}

void UpDownControl::mouseReleaseEvent(QMouseEvent*) {
    pressed_ = 0;
    update();
}

bool UpDownControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == buddyAlive_.data() && arrowKeys_ && event->type() == QEvent::KeyPress &&
        isEnabled()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Up) {
                StepBy(1);
                return true;
            }
            if (key->key() == Qt::Key_Down) {
                StepBy(-1);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace varnix::res
