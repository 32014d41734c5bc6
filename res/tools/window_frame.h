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
    QImage image(client.width() + 2 * border, client.height() + bar + 2 * border,
                 QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(212, 208, 200));
    p.setPen(QColor(255, 255, 255));
    p.drawLine(1, 1, image.width() - 2, 1);
    p.drawLine(1, 1, 1, image.height() - 2);
    p.setPen(QColor(64, 64, 64));
    p.drawLine(0, image.height() - 1, image.width() - 1, image.height() - 1);
    p.drawLine(image.width() - 1, 0, image.width() - 1, image.height() - 1);
    const QRect title(border, border, client.width(), bar - 2);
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
