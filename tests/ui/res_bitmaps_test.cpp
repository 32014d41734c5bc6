#include <QImage>
#include <QtTest>

#include "res/bitmaps.h"
#include "res/contrast.h"
#include "res/dialog_builder.h"
#include "res/templates.h"

using namespace varnix::res;

namespace {

bool SameImage(const QPixmap& a, const QPixmap& b) { return a.toImage() == b.toImage(); }

// Pixels that are drawn (not fully transparent).
int Drawn(const QImage& image) {
    int n = 0;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) n += qAlpha(argb.pixel(x, y)) > 0;
    }
    return n;
}

}  // namespace

class ResBitmapsTest : public QObject {
    Q_OBJECT
  private slots:
    void everyBitmapLoadsAtItsSize();
    void missingBitmapIsNull();
    void hoverAndGreyedPictures();
    void imageListPieces();
    void iconAndSplash();
    void buttonPicturesFitTheirButtons();
    void wordsOnTheWindowAreInk();
    void mnemonicLettersAreUnderlined();
};

void ResBitmapsTest::everyBitmapLoadsAtItsSize() {
    QVERIFY(!BitmapNumbers().empty());
    for (int number : BitmapNumbers()) {
        const QPixmap pixmap = LoadBitmap(number);
        QVERIFY2(!pixmap.isNull(), qPrintable(QString::number(number)));
        QCOMPARE(pixmap.size(), BitmapSize(number));
        QVERIFY2(Drawn(pixmap.toImage()) > pixmap.width() * pixmap.height() / 20,
                 qPrintable(QString::number(number)));
    }
    // Every picture a template shows exists.
    for (const DialogTemplate& t : AllTemplates()) {
        for (const ControlDef& c : t.controls) {
            if (c.kind == ControlKind::Picture) QVERIFY(!LoadBitmap(c.resource).isNull());
        }
    }
}

void ResBitmapsTest::missingBitmapIsNull() {
    for (int number : {0, 1, 128, 176, 4242, -5}) {
        QVERIFY(LoadBitmap(number).isNull());
        QVERIFY(!BitmapSize(number).isValid());
    }
    QVERIFY(LoadImageList(4242, 16).isEmpty());
    QVERIFY(LoadIcon(133).isNull());
}

void ResBitmapsTest::hoverAndGreyedPictures() {
    // Same drawing, blue ink while the pointer is over it.
    const std::pair<int, int> pairs[] = {{169, 170}, {172, 171}, {174, 173}, {177, 175},
                                         {166, 165}, {185, 184}, {193, 208}, {200, 202}};
    for (auto [normal, hover] : pairs) {
        QCOMPARE(LoadBitmap(normal).size(), LoadBitmap(hover).size());
        QVERIFY2(!SameImage(LoadBitmap(normal), LoadBitmap(hover)),
                 qPrintable(QStringLiteral("%1 %2").arg(normal).arg(hover)));
    }
    // The greyed Next has no colour left.
    const QImage greyed = LoadBitmap(220).toImage().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!SameImage(LoadBitmap(220), LoadBitmap(172)));
    int drawn = 0;
    for (int y = 0; y < greyed.height(); ++y) {
        for (int x = 0; x < greyed.width(); ++x) {
            const QRgb p = greyed.pixel(x, y);
            if (qAlpha(p) == 0) continue;
            ++drawn;
            QVERIFY(qAbs(qRed(p) - qGreen(p)) <= 1 && qAbs(qGreen(p) - qBlue(p)) <= 1);
        }
    }
    QVERIFY(drawn > 100);
}

void ResBitmapsTest::imageListPieces() {
    const QImage strip = LoadBitmap(133).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(strip.size(), QSize(48, 16));
    QCOMPARE(strip.pixel(0, 15), qRgb(255, 0, 255));  // the mask colour around the pictures

    const QList<QPixmap> icons = LoadImageList(133, 16);
    QCOMPARE(icons.size(), 3);
    for (const QPixmap& icon : icons) {
        QCOMPARE(icon.size(), QSize(16, 16));
        const QImage image = icon.toImage().convertToFormat(QImage::Format_ARGB32);
        int transparent = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const QRgb p = image.pixel(x, y);
                if (qAlpha(p) == 0) {
                    ++transparent;
                } else {
                    QVERIFY(!(qRed(p) == 255 && qGreen(p) == 0 && qBlue(p) == 255));
                }
            }
        }
        QVERIFY(transparent > 10);
        QVERIFY(transparent < 236);
    }
    // The three pictures differ.
    QVERIFY(!SameImage(icons[0], icons[1]));
    QVERIFY(!SameImage(icons[1], icons[2]));
}

void ResBitmapsTest::iconAndSplash() {
    const QIcon icon = LoadIcon(128);
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.pixmap(32, 32).size(), QSize(32, 32));
    QCOMPARE(icon.pixmap(16, 16).size(), QSize(16, 16));
    const QPixmap splash = LoadBitmap(219);
    QCOMPARE(splash.size(), QSize(466, 245));
    QVERIFY(!splash.hasAlphaChannel());
}

void ResBitmapsTest::buttonPicturesFitTheirButtons() {
    // The hover button copies its picture's size from the top-left corner: a
    // picture larger than its button would be cut, a much smaller one looks lost.
    const DialogUnits units{6, 13};
    for (const ButtonBitmaps& b : AllButtonBitmaps()) {
        const DialogTemplate* t = FindTemplate(b.dialog);
        QVERIFY(t);
        const ControlDef* c = t->Find(b.control);
        QVERIFY(c);
        QCOMPARE(c->kind, ControlKind::OwnerDrawButton);
        const QSize button = DialogRectToPixels(c->rect, units).size();
        for (int number : {b.normal, b.disabled, b.hover}) {
            const QSize picture = BitmapSize(number);
            QVERIFY2(picture.isValid(), qPrintable(QString::number(number)));
            QVERIFY2(picture.width() <= button.width() && picture.height() <= button.height() &&
                         picture.width() >= button.width() - 2 &&
                         picture.height() >= button.height() - 2,
                     qPrintable(QStringLiteral("%1 on %2").arg(number).arg(b.control)));
        }
    }
    QCOMPARE(FindButtonBitmaps(102, 1107)->disabled, 220);
    QCOMPARE(FindButtonBitmaps(102, 1028), nullptr);
}

// A dark palette turns a picture's ink light; a word drawn in any other
// colour on the window's background stays dark there, unread.
void ResBitmapsTest::wordsOnTheWindowAreInk() {
    QVERIFY(!LoadBitmap(218).isNull());  // the pictures' resources are in
    // Their words stand on a ground of their own: the start picture's blue,
    // the job file's white page.
    const QStringList ownGround = {QStringLiteral("splash.svg"), QStringLiteral("job_open.svg")};
    const QRegularExpression word(QStringLiteral("<text[^>]*fill=\"(#[0-9a-fA-F]{6})\""));
    QDir art(QStringLiteral(":/varnix/art"));
    const QStringList names = art.entryList({QStringLiteral("*.svg")});
    QVERIFY(names.contains(QStringLiteral("logo.svg")));
    for (const QString& name : names) {
        if (ownGround.contains(name)) continue;
        QFile file(art.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString svg = QString::fromUtf8(file.readAll());
        for (auto it = word.globalMatch(svg); it.hasNext();) {
            const QString fill = it.next().captured(1);
            QVERIFY2(IsInk(QColor(fill).rgb()), qPrintable(name + QStringLiteral(": ") + fill));
        }
    }
}

// A picture button's key is shown as a caption's is: its letter underlined in
// the words drawn on it, or under a job-type button in the words beneath.
void ResBitmapsTest::mnemonicLettersAreUnderlined() {
    std::vector<int> pictures;
    const QList<int> jobTypes = {1103, 1104, 1105, 1106, 1117};
    for (const ButtonBitmaps& b : AllButtonBitmaps()) {
        // The job-type buttons show a drawing; their words are beneath.
        if (b.dialog == 102 && jobTypes.contains(b.control)) continue;
        pictures.push_back(b.normal);
        pictures.push_back(b.hover);
    }
    for (int words : {210, 211, 212, 213, 214}) pictures.push_back(words);
    for (int number : pictures) {
        const QRectF line = MnemonicUnderline(number);
        QVERIFY2(!line.isEmpty(), qPrintable(QString::number(number)));
        const QImage image = LoadBitmap(number).toImage().convertToFormat(QImage::Format_ARGB32);
        const qreal ratio = image.devicePixelRatio();
        const auto drawn = [&](qreal x, qreal y) {
            return qAlpha(image.pixel(qFloor(x * ratio), qFloor(y * ratio))) >= 200;
        };
        // The line itself is drawn, opaque, across the letter's width...
        const qreal middle = line.center().y();
        int opaque = 0, across = 0;
        for (qreal x = line.left() + 1; x < line.right() - 1; x += 0.5, ++across)
            opaque += drawn(x, middle);
        QVERIFY2(across > 0 && opaque * 10 >= across * 9, qPrintable(QString::number(number)));
        // ...under the letter's ink.
        bool letter = false;
        for (qreal y = line.top() - 2.5; y > line.top() - 10 && !letter; y -= 0.5) {
            for (qreal x = line.left() + 1; x < line.right() - 1 && !letter; x += 0.5)
                letter = drawn(x, y);
        }
        QVERIFY2(letter, qPrintable(QString::number(number)));
        // ...and apart from it: a descender (J, g, p, y) that runs into the line
        // makes the letter unreadable.
        for (qreal x = line.left() + 1; x < line.right() - 1; x += 0.5)
            QVERIFY2(!drawn(x, line.top() - 0.75), qPrintable(QString::number(number)));
    }
}

QTEST_MAIN(ResBitmapsTest)
#include "res_bitmaps_test.moc"
