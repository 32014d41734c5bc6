// The dialog font on a screen of device pixel ratio 2: this program starts its
// application with QT_SCALE_FACTOR=2.

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QtTest>

#include "res/dialog_builder.h"

using namespace varnix::res;

namespace {

// The columns of the picture that hold any dark pixel, as [first, last].
std::pair<int, int> InkColumns(const QImage& image) {
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// The longest run of columns without ink between the first and last inked ones.
int WidestGap(const QImage& image) {
    const auto [first, last] = InkColumns(image);
    int widest = 0, run = 0;
    for (int x = first; x <= last && first >= 0; ++x) {
        bool ink = false;
        for (int y = 0; y < image.height() && !ink; ++y) ink = qGray(image.pixel(x, y)) < 128;
        run = ink ? 0 : run + 1;
        widest = std::max(widest, run);
    }
    return widest;
}

}  // namespace

class DialogFontHighDensityTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QCOMPARE(qApp->devicePixelRatio(), 2.0); }

    void scalableFontKeepsTheDialogUnits() {
        const QFont font = DialogFont("MS Sans Serif", 8);
        const QFontInfo info(font);
        QVERIFY2(info.family() != QLatin1String("MS Sans Serif"), qPrintable(info.family()));
        QVERIFY(QFontDatabase::isSmoothlyScalable(info.family(), info.styleName()));
        const DialogUnits drawn = UnitsForFont(font);
        const DialogUnits layout = DialogUnitsFor("MS Sans Serif", 8);
        QVERIFY(drawn.baseX <= layout.baseX);
        QVERIFY(drawn.baseY <= layout.baseY);
        QVERIFY(drawn.baseY >= layout.baseY - 2);  // not shrunk past reading
        if (HaveDialogFont()) {
            QCOMPARE(layout.baseX, 6);
            QCOMPARE(layout.baseY, 13);
        }
    }

    void dialogsKeepTheirSize() {
        // Template 131, 186 x 81 dialog units: the same pixels as at ratio 1.
        QWidget window;
        QVERIFY(BuildDialog(131, &window));
        const DialogUnits layout = DialogUnitsFor("MS Sans Serif", 8);
        QCOMPARE(window.size(), DialogSizeToPixels(186, 81, layout));
    }

    void wordsStayWhole() {
        // A word drawn at ratio 2: its letters touch or nearly so, and it spans
        // about its advance; a bitmap font drew small letters far apart.
        QLabel label(QStringLiteral("DragandDrop"));
        label.setFont(DialogFont("MS Sans Serif", 8));
        label.resize(200, 30);
        QPalette palette = label.palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::WindowText, Qt::black);
        label.setPalette(palette);
        label.setAutoFillBackground(true);
        const QImage image = label.grab().toImage();
        QCOMPARE(image.devicePixelRatio(), 2.0);
        const auto [first, last] = InkColumns(image);
        QVERIFY(first >= 0);
        const int advance =
            QFontMetrics(label.font()).horizontalAdvance(QStringLiteral("DragandDrop")) * 2;
        QVERIFY2(last - first + 1 > advance * 8 / 10,
                 qPrintable(QString("ink %1 of advance %2").arg(last - first + 1).arg(advance)));
        QVERIFY2(WidestGap(image) <= 4, qPrintable(QString::number(WidestGap(image))));
    }
};

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    DialogFontHighDensityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "res_dialog_font_hidpi_test.moc"
