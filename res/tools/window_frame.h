#pragma once

// The renders show each window inside a plain drawn frame, so the caption shows.
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QString>

namespace varnix::res {

inline QImage Framed(const QPixmap& client, const QString& caption, const QFont& font) {
    const int border = 3;
    const int bar = 20;
    // In the client's logical pixels, drawn with its device pixel ratio (scale 2: twice the
    // pixels).
    const qreal ratio = client.devicePixelRatio();
    const QSize inner = client.deviceIndependentSize().toSize();
    const int width = inner.width() + 2 * border;
    const int height = inner.height() + bar + 2 * border;
    QImage image(qRound(width * ratio), qRound(height * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    QPainter p(&image);
    p.fillRect(QRect(0, 0, width, height), QColor(212, 208, 200));
    p.setPen(QColor(255, 255, 255));
    p.drawLine(1, 1, width - 2, 1);
    p.drawLine(1, 1, 1, height - 2);
    p.setPen(QColor(64, 64, 64));
    p.drawLine(0, height - 1, width - 1, height - 1);
    p.drawLine(width - 1, 0, width - 1, height - 1);
    const QRect title(border, border, inner.width(), bar - 2);
    QLinearGradient gradient(title.topLeft(), title.topRight());
    gradient.setColorAt(0, QColor(10, 36, 106));
    gradient.setColorAt(1, QColor(166, 202, 240));
    p.fillRect(title, gradient);
    QFont bold = font;
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(Qt::white);
    p.drawText(title.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, caption);
    p.drawPixmap(border, border + bar, client);
    return image;
}

}  // namespace varnix::res
