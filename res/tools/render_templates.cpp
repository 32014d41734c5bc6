// Renders every dialog template, with the string table's texts and the
// program's pictures, to PNG files: a preview of the windows' layout.
//
//   varnix-render-templates OUTPUT_DIR [--style NAME]

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QTreeWidget>
#include <cstdio>
#include <memory>

#include "res/bitmaps.h"
#include "res/dialog_builder.h"
#include "res/strings.h"
#include "res/templates.h"

using namespace varnix::res;

namespace {

// Picture buttons show their normal picture, links their link colour.
QWidget* PreviewControl(int dialog, const ControlDef& c, QWidget* parent) {
    if (c.kind == ControlKind::OwnerDrawButton) {
        auto* label = new QLabel(parent);
        if (const ButtonBitmaps* b = FindButtonBitmaps(dialog, c.id)) {
            label->setPixmap(LoadBitmap(b->normal));
        }
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    if (c.className && QByteArray(c.className) == "CHyperLink") {
        auto* label = new QLabel(parent);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 0, 238));
        label->setPalette(palette);
        return label;
    }
    return nullptr;
}

void SetColumns(QWidget* window, int id, const QStringList& names) {
    auto* list = ControlAs<QTreeWidget>(window, id);
    if (!list) return;
    list->setHeaderLabels(names);
    const int width = list->viewport()->width();
    for (int i = 0; i < names.size(); ++i) list->setColumnWidth(i, width / names.size());
}

void Fill(QWidget* window, int id, const QStringList& entries) {
    if (auto* combo = ControlAs<QComboBox>(window, id)) {
        combo->addItems(entries);
        combo->setCurrentIndex(0);
    }
}

// What each window does to its controls when it opens, as far as a preview needs.
void Prepare(const DialogTemplate& t, QWidget* window) {
    for (const ControlDef& c : t.controls) {
        if (c.textString) SetTextFromStringTable(c.textString, Control(window, c.id));
    }
    if (t.captionString) SetTextFromStringTable(t.captionString, window);
    switch (t.number) {
        case 102:
            SetTextFromStringTable(1172, window);
            break;
        case 129:
            Fill(window, 1017, {"Max", "52x", "48x", "40x", "32x", "24x", "16x", "12x", "8x", "4x",
                                "2x", "1x"});
            Fill(window, 1012, {"Joliet", "ISO Level 1", "ISO Level 2", "ISO Level 3", "UDF",
                                "UDF 201"});
            break;
        case 130:
            SetColumns(window, 1063, {"Server", "Status", "Drive Space"});
            break;
        case 132:
            SetColumns(window, 1060, {"Job Name", "Client", "Status"});
            Fill(window, 1186, {"All Jobs", "Current Jobs", "Completed Jobs", "My Jobs"});
            break;
        case 139:
            // As a data job shows it.
            for (int id : {1109, 1110, 1174, 1175}) Control(window, id)->hide();
            SetTextFromStringTable(1137, Control(window, 1111));
            SetColumns(window, 1062, {"Name", "Size", "Complete Path"});
            break;
        case 141:
            Control(window, 1124)->hide();
            break;
        default:
            break;
    }
}

// A plain window frame around the client area, so the caption shows.
QImage Framed(const QPixmap& client, const QString& caption, const QFont& font) {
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

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString out = QStringLiteral("docs/screenshots");
    QString styleName = QStringLiteral("Fusion");
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--style") && i + 1 < args.size()) {
            styleName = args[++i];
        } else {
            out = args[i];
        }
    }
    if (QStyle* style = QStyleFactory::create(styleName)) QApplication::setStyle(style);
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out));
        return 1;
    }
    if (!HaveDialogFont()) {
        std::fprintf(stderr, "note: \"MS Sans Serif\" not found; using the closest sans font\n");
    }

    int failures = 0;
    for (const DialogTemplate& t : AllTemplates()) {
        const bool page = (t.styles & dialog_style::Child) != 0;
        std::unique_ptr<QWidget> window(page ? new QWidget : new QDialog);
        const DialogUnits units = BuildDialog(
            t, window.get(),
            [&t](const ControlDef& c, QWidget* parent) { return PreviewControl(t.number, c, parent); });
        window->setEnabled(true);
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->show();
        Prepare(t, window.get());
        QApplication::processEvents();
        const QPixmap client = window->grab();
        const QImage image = page ? client.toImage()
                                  : Framed(client, window->windowTitle(), window->font());
        const QString file = QDir(out).filePath(QStringLiteral("template_%1.png").arg(t.number));
        if (!image.save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ++failures;
            continue;
        }
        std::printf("%s  %dx%d px (units %d x %d)\n", qPrintable(file), client.width(),
                    client.height(), units.baseX, units.baseY);
    }
    // The splash picture, as the program shows it.
    const QPixmap splash = LoadBitmap(219);
    if (!splash.isNull()) splash.save(QDir(out).filePath(QStringLiteral("splash_219.png")));
    return failures == 0 ? 0 : 1;
}
