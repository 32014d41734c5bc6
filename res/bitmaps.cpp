#include "res/bitmaps.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <optional>

// The pictures are compiled into this static library; their initialiser has to
// be referenced, or the linker leaves it out.
static void InitArt() { Q_INIT_RESOURCE(res); }

namespace varnix::res {

namespace {

// How one drawing becomes a bitmap. The drawings use one ink colour for text and
// outlines; the pointer-over pictures have it blue, the greyed picture is the
// normal one washed out, the image-list strip stands on its mask colour.
enum class Look { Normal, Hover, Greyed, Masked, Opaque };

struct BitmapDef {
    int number;
    const char* drawing;  // file in :/varnix/art/ without ".svg"
    int width;
    int height;
    Look look;
};

// Ascending by number.
constexpr BitmapDef kBitmaps[] = {
    {133, "list_icons", 48, 16, Look::Masked},   {165, "job_data", 139, 62, Look::Hover},
    {166, "job_data", 139, 62, Look::Normal},    {169, "word_back", 90, 41, Look::Normal},
    {170, "word_back", 90, 41, Look::Hover},     {171, "word_next", 90, 41, Look::Hover},
    {172, "word_next", 90, 41, Look::Normal},    {173, "word_options", 90, 41, Look::Hover},
    {174, "word_options", 90, 41, Look::Normal}, {175, "word_status", 93, 40, Look::Hover},
    {177, "word_status", 93, 40, Look::Normal},  {178, "job_audio", 139, 62, Look::Normal},
    {179, "job_audio", 139, 62, Look::Hover},    {180, "job_image", 139, 62, Look::Hover},
    {181, "job_image", 139, 62, Look::Normal},   {182, "job_print", 139, 62, Look::Hover},
    {183, "job_print", 139, 62, Look::Normal},   {184, "word_go", 130, 42, Look::Hover},
    {185, "word_go", 130, 42, Look::Normal},     {187, "word_browse", 97, 54, Look::Hover},
    {188, "word_browse", 97, 54, Look::Normal},  {193, "word_save", 105, 50, Look::Normal},
    {195, "word_print", 130, 42, Look::Hover},   {196, "word_print", 130, 42, Look::Normal},
    {197, "job_open", 139, 62, Look::Hover},     {198, "job_open", 139, 62, Look::Normal},
    {200, "word_newjob", 90, 41, Look::Normal},  {202, "word_newjob", 90, 41, Look::Hover},
    {205, "word_design", 96, 39, Look::Normal},  {206, "word_design", 96, 39, Look::Hover},
    {208, "word_save", 105, 50, Look::Hover},    {210, "label_data", 98, 25, Look::Normal},
    {211, "label_audio", 106, 23, Look::Normal}, {212, "label_image", 147, 29, Look::Normal},
    {213, "label_print", 147, 29, Look::Normal}, {214, "label_open", 108, 24, Look::Normal},
    {216, "label_server", 64, 19, Look::Normal}, {218, "logo", 130, 38, Look::Normal},
    {219, "splash", 466, 245, Look::Opaque},     {220, "word_next", 90, 41, Look::Greyed},
};

constexpr int kNumbers[] = {133, 165, 166, 169, 170, 171, 172, 173, 174, 175, 177, 178, 179, 180,
                            181, 182, 183, 184, 185, 187, 188, 193, 195, 196, 197, 198, 200, 202,
                            205, 206, 208, 210, 211, 212, 213, 214, 216, 218, 219, 220};
static_assert(std::size(kNumbers) == std::size(kBitmaps));

constexpr char kInk[] = "#1d232b";
constexpr char kHoverInk[] = "#1660c8";

// The job-type buttons show only a drawing: their words are those of the
// picture beneath each. Mnemonics are unique among what one screen shows.
constexpr ButtonBitmaps kButtons[] = {
    {102, 1021, 174, 174, 173, "Set &Options"}, {102, 1101, 169, 169, 170, "&Back"},
    {102, 1107, 172, 220, 171, "&Next"},        {102, 1031, 177, 177, 175, "Get &Status"},
    {102, 1123, 200, 200, 202, "Ne&w Job"},     {102, 1103, 166, 166, 165, "&Data Job"},
    {102, 1105, 178, 178, 179, "&Audio Job"},   {102, 1104, 181, 181, 180, "&Image Job"},
    {102, 1106, 183, 183, 182, "&Print Job"},   {102, 1117, 198, 198, 197, "Open &Job"},
    {140, 1053, 188, 188, 187, "B&rowse..."},   {140, 1007, 205, 205, 206, "Design &Label"},
    {141, 1001, 185, 185, 184, "B&urn!"},       {141, 1124, 196, 196, 195, "P&rint!"},
    {141, 1008, 193, 193, 208, "Sa&ve"},
};

struct PictureText {
    int number;
    const char* words;
};
constexpr PictureText kPictureWords[] = {
    {210, "Data Job"}, {211, "Audio Job"}, {212, "Image Job"}, {213, "Print Job"},
    {214, "Open Job"}, {216, "Server"},    {218, "Corvane"},
};

const BitmapDef* Find(int number) {
    for (const BitmapDef& b : kBitmaps) {
        if (b.number == number) return &b;
    }
    return nullptr;
}

// The words, with their mnemonic marker, of the button whose pictures are that
// drawing; for the words under a job-type button, that button's.
QString MnemonicWordsOf(const char* drawing) {
    const auto drawnBy = [drawing](int number) {
        const BitmapDef* def = Find(number);
        return def && qstrcmp(def->drawing, drawing) == 0;
    };
    for (const ButtonBitmaps& b : kButtons) {
        if (drawnBy(b.normal) || drawnBy(b.hover)) return QString::fromUtf8(b.words);
    }
    for (const PictureText& p : kPictureWords) {
        if (!drawnBy(p.number)) continue;
        for (const ButtonBitmaps& b : kButtons) {
            QString words = QString::fromUtf8(b.words);
            if (words.remove(QLatin1Char('&')) == QLatin1String(p.words))
                return QString::fromUtf8(b.words);
        }
    }
    return {};
}

// Where the drawing writes the words' mnemonic letter: the line under it, and
// the ink of its words.
struct Underline {
    QRectF rect;
    QString fill;
};
std::optional<Underline> FindUnderline(const QByteArray& svg, const QString& words) {
    const qsizetype marker = words.indexOf(QLatin1Char('&'));
    if (marker < 0 || marker + 1 >= words.size()) return std::nullopt;
    QString plain = words;
    plain.remove(marker, 1);
    static const QRegularExpression textElement(
        QString::fromLatin1(R"re(<text x="([\d.]+)" y="([\d.]+)"[^>]*font-size="([\d.]+)" )re"
                            R"re(fill="([^"]+)" text-anchor="(\w+)">([^<]+)</text>)re"));
    const QString text = QString::fromUtf8(svg);
    for (auto it = textElement.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString content = m.captured(6);
        // The drawn words may be split over lines: the line holding the letter.
        const qsizetype at = plain.indexOf(content);
        if (at < 0 || marker < at || marker >= at + content.size()) continue;
        const double size = m.captured(3).toDouble();
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setPixelSize(100);
        const QFontMetricsF metrics(font);
        const double scale = size / 100;
        const double whole = metrics.horizontalAdvance(content) * scale;
        double left = m.captured(1).toDouble();
        if (m.captured(5) == QLatin1String("middle")) left -= whole / 2;
        if (m.captured(5) == QLatin1String("end")) left -= whole;
        const qsizetype index = marker - at;
        const double x = left + metrics.horizontalAdvance(content.left(index)) * scale;
        const double width = metrics.horizontalAdvance(content.mid(index, 1)) * scale;
        // Below the letter's ink with a gap, so a descender (J, g, p, y) stays
        // apart from the line; on whole units, so the line is drawn crisp.
        const double inkBottom = metrics.boundingRect(content.at(index)).bottom() * scale;
        const double below = std::max(size * 0.12, inkBottom + size * 0.08);
        return Underline{QRectF(x + 0.5, std::round(m.captured(2).toDouble() + below), width - 1,
                                std::max(1.0, std::round(size * 0.09))),
                         m.captured(4)};
    }
    return std::nullopt;
}

QByteArray ArtFile(const char* name) {
    static const bool initialised = (InitArt(), true);
    (void)initialised;
    QFile file(QStringLiteral(":/varnix/art/%1.svg").arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Underlines the mnemonic letter where the drawing writes it, as a caption's
// letter is underlined, so the key can be found on a picture too.
QByteArray WithMnemonicUnderlined(QByteArray svg, const QString& words) {
    const std::optional<Underline> underline = FindUnderline(svg, words);
    if (!underline) return svg;
    const QRectF& r = underline->rect;
    const QString line =
        QString::fromLatin1(R"(<rect x="%1" y="%2" width="%3" height="%4" fill="%5"/>)")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height())
            .arg(underline->fill);
    svg.replace("</svg>", line.toUtf8() + "</svg>");
    return svg;
}

QByteArray Drawing(const char* name, Look look) {
    QByteArray svg = ArtFile(name);
    if (svg.isEmpty()) return {};
    svg = WithMnemonicUnderlined(svg, MnemonicWordsOf(name));
    // One version everywhere: the package's.
    svg.replace("@VERSION@", VARNIX_VERSION);
    if (look == Look::Hover) {
        svg.replace(kInk, kHoverInk);
        // Parts drawn only while the pointer is over the button.
        svg.replace("class=\"hover\" opacity=\"0\"", "class=\"hover\" opacity=\"1\"");
    }
    return svg;
}

// The screens' largest device pixel ratio: pictures are drawn for it, so they
// stay sharp at 1.25, 1.5 or 2 instead of being stretched from one pixel a unit.
qreal PictureRatio() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 1.0;
    return std::max<qreal>(1.0, qApp->devicePixelRatio());
}

QSize DevicePixels(int width, int height, qreal ratio) {
    return QSize(qRound(width * ratio), qRound(height * ratio));
}

QImage Render(const QByteArray& svg, int width, int height, qreal ratio = 1.0) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return {};
    const QSize pixels = DevicePixels(width, height, ratio);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(0, 0, pixels.width(), pixels.height()));
    painter.end();
    image.setDevicePixelRatio(ratio);
    return image;
}

// The disabled look: grey, lighter, flatter.
void WashOut(QImage& image) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int g = qGray(p);
            const int light = 150 + g * 90 / 255;
            line[x] = qRgba(light, light, light, qAlpha(p) * 3 / 4);
        }
    }
}

// Edges blended onto white (the list's background), the rest on the mask colour.
void PutOnMask(QImage& image) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            if (a < 96) {
                line[x] = qRgb(255, 0, 255);
                continue;
            }
            auto blend = [a](int c) { return (c * a + 255 * (255 - a)) / 255; };
            line[x] = qRgb(blend(qRed(p)), blend(qGreen(p)), blend(qBlue(p)));
        }
    }
}

QPixmap Make(const BitmapDef& def) {
    const qreal ratio = PictureRatio();
    QImage image = Render(Drawing(def.drawing, def.look), def.width, def.height, ratio);
    if (image.isNull()) return {};
    switch (def.look) {
        case Look::Greyed:
            WashOut(image);
            break;
        case Look::Masked:
            PutOnMask(image);
            break;
        case Look::Opaque:
            image = image.convertToFormat(QImage::Format_RGB32);
            break;
        case Look::Normal:
        case Look::Hover:
            break;
    }
    // The conversions above keep the pixels but not always the ratio.
    image.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(image);
}

}  // namespace

QPixmap LoadBitmap(int number) {
    static QHash<int, QPixmap> cache;
    if (auto it = cache.constFind(number); it != cache.constEnd()) return it.value();
    const BitmapDef* def = Find(number);
    if (!def) return {};
    QPixmap pixmap = Make(*def);
    if (!pixmap.isNull()) cache.insert(number, pixmap);
    return pixmap;
}

QSize BitmapSize(int number) {
    const BitmapDef* def = Find(number);
    return def ? QSize(def->width, def->height) : QSize();
}

std::span<const int> BitmapNumbers() { return kNumbers; }

QIcon LoadIcon(int number) {
    if (number != 128) return {};
    static QIcon icon;
    if (icon.isNull()) {
        const QByteArray svg = Drawing("icon", Look::Normal);
        for (int size : {16, 24, 32, 48, 64}) {
            const QImage image = Render(svg, size, size);
            if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    return icon;
}

QList<QPixmap> LoadImageList(int number, int width, QColor mask) {
    QList<QPixmap> pictures;
    const QPixmap strip = LoadBitmap(number);
    if (strip.isNull() || width <= 0) return pictures;
    const QImage image = strip.toImage().convertToFormat(QImage::Format_ARGB32);
    const qreal ratio = strip.devicePixelRatio();
    const int step = qRound(width * ratio);
    const QRgb key = mask.rgb();
    for (int x = 0; x + step <= image.width(); x += step) {
        QImage piece = image.copy(x, 0, step, image.height());
        piece.setDevicePixelRatio(ratio);
        for (int y = 0; y < piece.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(piece.scanLine(y));
            for (int i = 0; i < piece.width(); ++i) {
                if ((line[i] & 0xFFFFFF) == (key & 0xFFFFFF)) line[i] = qRgba(0, 0, 0, 0);
            }
        }
        pictures.append(QPixmap::fromImage(piece));
    }
    return pictures;
}

std::span<const ButtonBitmaps> AllButtonBitmaps() { return kButtons; }

const ButtonBitmaps* FindButtonBitmaps(int dialog, int control) {
    for (const ButtonBitmaps& b : kButtons) {
        if (b.dialog == dialog && b.control == control) return &b;
    }
    return nullptr;
}

QRectF MnemonicUnderline(int number) {
    const BitmapDef* def = Find(number);
    if (!def) return {};
    const std::optional<Underline> underline =
        FindUnderline(ArtFile(def->drawing), MnemonicWordsOf(def->drawing));
    return underline ? underline->rect : QRectF();
}

QString PictureWords(int number) {
    for (const PictureText& p : kPictureWords) {
        if (p.number == number) return QString::fromUtf8(p.words);
    }
    return {};
}

}  // namespace varnix::res
