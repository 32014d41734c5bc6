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
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "res/bitmaps.h"
#include "res/dialog_builder.h"
#include "res/outline_style.h"
#include "res/strings.h"
#include "res/templates.h"
#include "res/tools/window_frame.h"

using namespace varnix::res;

namespace {

// A picture button as the hover button draws it: its picture copied to its
// top-left corner.
class PictureButton : public QPushButton {
  public:
    using QPushButton::QPushButton;
    // Repainting is only scheduled, so the picture appears at the next paint event. A null picture
    // brings back the ordinary button look.
    void SetPicture(const QPixmap& picture) {
        picture_ = picture;
        update();
    }

  protected:
    // With a picture set, the base class does not paint, so caption, frame and focus mark are all
    // absent. The picture is not scaled: a smaller one leaves the rest of the button bare, and a
    // larger one is cut off.
    void paintEvent(QPaintEvent* event) override {
        if (picture_.isNull()) {
            QPushButton::paintEvent(event);
            return;
        }
        // The temporary painter ends with this statement, as it must before the paint event
        // returns.
        QPainter(this).drawPixmap(0, 0, picture_);
    }

  private:
    QPixmap picture_;
};

// Picture buttons draw their picture, links their link colour.
QWidget* PreviewControl(const ControlDef& c, QWidget* parent) {
    if (c.kind == ControlKind::OwnerDrawButton) return new PictureButton(parent);
    // className is null for most controls, so it is tested first. Wrapping it in QByteArray
    // compares the characters rather than the pointers.
    if (c.className && QByteArray(c.className) == "CHyperLink") {
        auto* label = new QLabel(parent);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 0, 238));
        label->setPalette(palette);
        return label;
    }
    return nullptr;
}

// Gives the columns equal shares, rounded down: a 500 pixel viewport with three names gives 166
// each and leaves 2 over. It needs the list at its final size, so it runs after the window is
// shown. An empty list of names skips the loop and with it the division.
void SetColumns(QWidget* window, int id, const QStringList& names) {
    auto* list = ControlAs<QTreeWidget>(window, id);
    if (!list) return;
    list->setHeaderLabels(names);
    const int width = list->viewport()->width();
    for (int i = 0; i < names.size(); ++i) list->setColumnWidth(i, width / names.size());
}

// The first entry becomes the selected one, so the order of the entries decides what the picture
// shows, such as "Max" for the burn speed.
void Fill(QWidget* window, int id, const QStringList& entries) {
    if (auto* combo = ControlAs<QComboBox>(window, id)) {
        combo->addItems(entries);
        combo->setCurrentIndex(0);
    }
}

// What each window does to its controls when it opens, as far as a preview needs.
void Prepare(const DialogTemplate& t, QWidget* window) {
    for (const ControlDef& c : t.controls) {
        // A textString of 0 keeps the template's text. Unnumbered rows have 0 here, so kNoId is
        // never looked up for a text.
        if (c.textString) SetTextFromStringTable(c.textString, Control(window, c.id));
        // Picture buttons show their normal picture.
        const ButtonBitmaps* b = FindButtonBitmaps(t.number, c.id);
        // Both parts must be present: a bitmap entry for this template and control, and a control
        // that really is a PictureButton. Otherwise the control keeps its look.
        if (auto* button = ControlAs<PictureButton>(window, c.id); b && button) {
            button->SetPicture(LoadBitmap(b->normal));
        }
    }
    if (t.captionString) SetTextFromStringTable(t.captionString, window);
    switch (t.number) {
        // This template has no captionString, so its title has to be set in this case.
        case 102:
            // The job-type screen, as the wizard opens on it.
            SetTextFromStringTable(1172, window);
            for (int id : {1122, 1123, 1107, 1101, 1021}) Control(window, id)->hide();
            // The template creates this frame hidden, so it must be shown explicitly.
            Control(window, 1191)->show();
            break;
        case 129:
            Fill(window, 1017,
                 {"Max", "52x", "48x", "40x", "32x", "24x", "16x", "12x", "8x", "4x", "2x", "1x"});
            Fill(window, 1012,
                 {"Joliet", "ISO Level 1", "ISO Level 2", "ISO Level 3", "UDF", "UDF 201"});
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
            // The template text of 1111 is a placeholder and its textString is 0, so the loop
            // above has not replaced it.
            SetTextFromStringTable(1137, Control(window, 1111));
            SetColumns(window, 1062, {"Name", "Size", "Complete Path"});
            break;
        case 141:
            // Buttons 1124 and 1001 cover almost the same spot, at y 128 and 129, so only one may
            // be visible.
            Control(window, 1124)->hide();
            break;
        default:
            break;
    }
}

// Every bitmap with its number, on the dialog colour, `scale` times enlarged.
QImage ContactSheet(int scale, const QFont& font) {
    const int columns = 4;
    const int cellW = 150 * scale + 16;
    std::vector<int> heights;
    const auto numbers = BitmapNumbers();
    // Rounds up, so a partly filled last row counts: 9 bitmaps in 4 columns give (9 + 3) / 4 = 3
    // rows.
    int rows = (int(numbers.size()) + columns - 1) / columns;
    std::vector<int> rowHeight(rows, 0);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // The first pass only measures, because the image needs its full height before drawing.
        // The 24 extra pixels hold the caption: the picture starts 20 below the row's top, leaving
        // 4 beneath it.
        const int h = std::min(BitmapSize(numbers[i]).height(), 130) * scale + 24;
        rowHeight[i / columns] = std::max(rowHeight[i / columns], h);
    }
    int total = 0;
    for (int h : rowHeight) total += h;
    QImage sheet(columns * cellW, total, QImage::Format_RGB32);
    sheet.fill(QColor(236, 233, 216));
    QPainter p(&sheet);
    p.setFont(font);
    p.setPen(Qt::black);
    int y = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const std::size_t i = std::size_t(r) * columns + c;
            // The last row may be short. With 9 bitmaps, its second cell would be index 9, past
            // the end.
            if (i >= numbers.size()) break;
            const QPixmap pixmap = LoadBitmap(numbers[i]);
            const int x = c * cellW + 8;
            p.drawText(x, y + 14,
                       QStringLiteral("%1  (%2 x %3)")
                           .arg(numbers[i])
                           .arg(pixmap.width())
                           .arg(pixmap.height()));
            const QRect target(x, y + 20, pixmap.width() * scale, pixmap.height() * scale);
            // Pictures above 150 x 130 are shrunk in proportion to fit their cell: at scale 1, one
            // of 300 x 100 is drawn as 150 x 50. The caption still gives the true size.
            p.drawPixmap(
                target.topLeft(),
                pixmap.scaled(std::min(pixmap.width(), 150) * scale,
                              std::min(pixmap.height(), 130) * scale, Qt::KeepAspectRatio,
                              scale == 1 ? Qt::FastTransformation : Qt::SmoothTransformation));
        }
        y += rowHeight[r];
    }
    return sheet;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString out = QStringLiteral("docs/screenshots");
    QString styleName = QStringLiteral("Fusion");
    int sheetScale = 1;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--style") && i + 1 < args.size()) {
            styleName = args[++i];
        } else if (args[i] == QLatin1String("--sheet-scale") && i + 1 < args.size()) {
            // toInt gives 0 for text that is no number, and the lower bound turns that into 1.
            sheetScale = std::max(1, args[++i].toInt());
        } else {
            out = args[i];
        }
    }
    // An unknown style name yields nullptr, and Qt's default style then stays in use.
    if (QStyle* style = QStyleFactory::create(styleName)) QApplication::setStyle(style);
    UseOutlinedControls();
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
        const DialogUnits units = BuildDialog(t, window.get(), PreviewControl);
        // Page templates are created disabled and would otherwise be drawn greyed out.
        window->setEnabled(true);
        // Must be set before show(), so that the window is laid out as usual without appearing on
        // the screen.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->show();
        // Comes after show(), since column widths depend on the laid-out size, and before the
        // grab, which must include the texts and pictures.
        Prepare(t, window.get());
        QApplication::processEvents();
        const QPixmap client = window->grab();
        const QImage image =
            page ? client.toImage() : Framed(client, window->windowTitle(), window->font());
        const QString file = QDir(out).filePath(QStringLiteral("template_%1.png").arg(t.number));
        // A failed file is counted and the loop goes on, so one bad write does not stop the other
        // previews but still makes the exit code 1.
        if (!image.save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ++failures;
            continue;
        }
        std::printf("%s  %dx%d px (units %d x %d)\n", qPrintable(file), client.width(),
                    client.height(), units.baseX, units.baseY);
    }
    const QImage sheet = ContactSheet(sheetScale, DialogFont("MS Sans Serif", 8));
    if (!sheet.save(QDir(out).filePath(QStringLiteral("bitmaps.png")))) ++failures;
    // The splash picture, as the program shows it.
    const QPixmap splash = LoadBitmap(219);
    if (!splash.isNull()) splash.save(QDir(out).filePath(QStringLiteral("splash_219.png")));
    return failures == 0 ? 0 : 1;
}
