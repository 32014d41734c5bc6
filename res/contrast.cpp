/*
 * Measures how well a text stands out from its background and adapts palettes and pictures so that
 * it can be read. Luminance feeds ContrastRatio, which decides when ReadableOn moves a text colour
 * and when SeparateFrom moves a selection's background; ReadablePalette applies both to a whole
 * palette. FollowReadablePalette ties that to a window through an event filter on the application,
 * so the result is worked out again at each application palette change. A palette counts as dark
 * by comparing its window with its text, and PictureFor uses the same test before it recolours
 * ink.
 */
#include "res/contrast.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>

namespace varnix::res {

namespace {
double Channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
}  // namespace

// The weights add up to 1, so white gives 1 and black 0. Alpha plays no part: a translucent colour
// counts as if it were opaque.
double Luminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * Channel(rgb.redF()) + 0.7152 * Channel(rgb.greenF()) +
           0.0722 * Channel(rgb.blueF());
}

// The 0.05 keeps the divisor above zero for black; black with white gives 1.05 / 0.05 = 21, equal
// colours give 1.
double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& background, const QColor& wanted) {
    if (ContrastRatio(wanted, background) >= kMinTextContrast) return wanted;
    const QColor black(0, 0, 0), white(255, 255, 255);
    // The better of black and white has at least about 4.58:1 on any opaque background (the worst
    // case has luminance near 0.18), so the walk towards it can always reach the 4.5 minimum.
    const QColor end =
        ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
    // Towards black or white in small steps, so the colour keeps its hue.
    const QColor from = wanted.toRgb();
    for (int step = 1; step <= 20; ++step) {
        const double t = step / 20.0;
        const QColor mixed =
            QColor::fromRgbF(float(from.redF() + (end.redF() - from.redF()) * t),
                             float(from.greenF() + (end.greenF() - from.greenF()) * t),
                             float(from.blueF() + (end.blueF() - from.blueF()) * t));
        // In whole 8-bit steps, as it is drawn.
        const QColor drawn(mixed.red(), mixed.green(), mixed.blue());
        if (ContrastRatio(drawn, background) >= kMinTextContrast) return drawn;
    }
    return end;
}

// Judges by comparison, not by a fixed threshold; equal luminances count as light.
bool IsDark(const QPalette& palette) {
    return Luminance(palette.color(QPalette::Window)) <
           Luminance(palette.color(QPalette::WindowText));
}

// Both conditions must hold. Plain black on white passes too (21:1), while the Dark theme below,
// at about 13:1, does not.
bool IsHighContrast(const QPalette& palette) {
    const double window = Luminance(palette.color(QPalette::Window));
    return ContrastRatio(palette.color(QPalette::Window), palette.color(QPalette::WindowText)) >=
               15.0 &&
           (window >= 0.95 || window <= 0.005);
}

QColor WizardBackground(const QPalette& palette) {
    const QColor beige(236, 233, 216);
    const QColor window = palette.color(QPalette::Window);
    if (IsDark(palette) || IsHighContrast(palette)) return window;
    // A light palette whose texts read on the beige as well as on its own window.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText}) {
        if (ContrastRatio(palette.color(role), beige) < kMinTextContrast) return window;
    }
    return beige;
}

}  // namespace varnix::res

namespace varnix::res {

QPalette ThemePalette(Theme theme, const QPalette& light) {
    if (theme == Theme::Light) return light;
    const bool dark = theme == Theme::Dark;
    // A dark desktop's colours (as KDE's Breeze Dark), or white on black.
    const QColor window = dark ? QColor(42, 46, 50) : QColor(0, 0, 0);
    const QColor text = dark ? QColor(252, 252, 252) : QColor(255, 255, 255);
    const QColor base = dark ? QColor(27, 30, 32) : QColor(0, 0, 0);
    const QColor button = dark ? QColor(49, 54, 59) : QColor(0, 0, 0);
    const QColor disabled = dark ? QColor(161, 169, 177) : QColor(192, 192, 192);
    // This constructor fills every colour group alike, as does setColor without a group, so the
    // Disabled colours have to be set after all of these.
    QPalette p(text, button, button.lighter(130), base, button.darker(120), text, text, base,
               window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::AlternateBase, dark ? QColor(35, 38, 41) : QColor(0, 0, 0));
    // Near-white on the dark theme's blue is only about 2.4:1; ReadablePalette darkens the blue by
    // 35 percent, to about 5.3:1.
    p.setColor(QPalette::Highlight, dark ? QColor(61, 174, 233) : QColor(26, 235, 255));
    p.setColor(QPalette::HighlightedText, dark ? QColor(252, 252, 252) : QColor(0, 0, 0));
    p.setColor(QPalette::Link, dark ? QColor(29, 153, 243) : QColor(255, 255, 0));
    p.setColor(QPalette::LinkVisited, dark ? QColor(155, 89, 182) : QColor(0, 255, 0));
    p.setColor(QPalette::ToolTipBase, button);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabled);
    }
    return p;
}

}  // namespace varnix::res

namespace varnix::res {

bool GtkPrefersDark() {
    const QString gtkTheme = qEnvironmentVariable("GTK_THEME");
    // A set GTK_THEME decides alone and the settings file is not read: "Adwaita:dark" is dark,
    // "Adwaita-dark" here is not.
    if (!gtkTheme.isEmpty()) return gtkTheme.endsWith(QLatin1String(":dark"), Qt::CaseInsensitive);
    const QString file =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .filePath(QStringLiteral("gtk-3.0/settings.ini"));
    if (!QFile::exists(file)) return false;
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Settings"));
    const QString prefer =
        settings.value(QStringLiteral("gtk-application-prefer-dark-theme")).toString();
    // Only a yes settles it; a value of 0 or a missing key still leaves the theme name to be
    // checked.
    if (prefer == QLatin1String("1") ||
        prefer.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    return settings.value(QStringLiteral("gtk-theme-name"))
        .toString()
        .endsWith(QLatin1String("-dark"), Qt::CaseInsensitive);
}

QPalette DesktopPalette(const QPalette& platform) {
    if (!IsDark(platform) && GtkPrefersDark()) return ThemePalette(Theme::Dark, platform);
    return platform;
}

}  // namespace varnix::res

namespace varnix::res {

namespace {
// Grey or nearly (a dark navy counts: the words are drawn in one), and dark.
bool InkColour(QRgb p) {
    // With ink (29, 35, 43) the spread is 14 and the middle 36, so it counts; the blue (22, 96,
    // 200) has a spread of 178 and keeps its colour.
    const int high = std::max({qRed(p), qGreen(p), qBlue(p)});
    const int low = std::min({qRed(p), qGreen(p), qBlue(p)});
    return high - low < 64 && (high + low) / 2 < 110;
}
}  // namespace

bool IsInk(QRgb pixel) { return qAlpha(pixel) == 255 && InkColour(pixel); }

QPixmap PictureFor(const QPixmap& picture, const QPalette& palette) {
    if (picture.isNull() || !IsDark(palette)) return picture;
    // Unpremultiplied, so that a half-transparent edge pixel shows its real colour to the ink
    // test.
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            // Translucent ink is recoloured too, unlike in IsInk, or the smoothed edges of letters
            // would stay dark around light strokes.
            if (qAlpha(p) == 0 || !InkColour(p)) continue;
            // Dark grey becomes light grey: the lighter the old, the darker the new.
            const int l = 255 - (std::max({qRed(p), qGreen(p), qBlue(p)}) +
                                 std::min({qRed(p), qGreen(p), qBlue(p)})) /
                                    4;
            // Black becomes 255, (29, 35, 43) becomes 255 - 72 / 4 = 237, and the lightest ink
            // 201; the alpha is kept so edges stay smooth.
            line[x] = qRgba(l, l, l, qAlpha(p));
        }
    }
    QPixmap adapted = QPixmap::fromImage(image);
    adapted.setDevicePixelRatio(picture.devicePixelRatio());
    return adapted;
}

}  // namespace varnix::res

namespace varnix::res {

namespace {

// The background moved away from the text, towards black or white, until the
// text reads on it. A selection is drawn a shade lighter than its colour in
// places, so it keeps a margin above the minimum.
constexpr double kSelectionContrast = kMinTextContrast + 0.5;

QColor SeparateFrom(const QColor& text, const QColor& background) {
    if (ContrastRatio(text, background) >= kSelectionContrast) return background;
    // Around luminance 0.18 black and white contrast equally, so a lighter text gets a darker
    // background and a darker text a lighter one.
    const bool darken = Luminance(text) > 0.18;
    const QColor from = background.toRgb();
    for (int step = 1; step <= 20; ++step) {
        const float t = step / 20.0f;
        const float target = darken ? 0.0f : 1.0f;
        const QColor moved = QColor::fromRgbF(from.redF() + (target - from.redF()) * t,
                                              from.greenF() + (target - from.greenF()) * t,
                                              from.blueF() + (target - from.blueF()) * t);
        const QColor drawn(moved.red(), moved.green(), moved.blue());
        if (ContrastRatio(text, drawn) >= kSelectionContrast) return drawn;
    }
    // Reached when the text is itself near luminance 0.18: even pure black or white then gives
    // only about 4.6:1, short of the margin but above the minimum.
    return darken ? QColor(0, 0, 0) : QColor(255, 255, 255);
}

// The application is told of every new palette, also when its windows have
// palettes of their own (which Qt then leaves alone).
class PaletteFollower : public QObject {
  public:
    static constexpr const char* kName = "varnixPaletteFollower";

    // The window owns the follower, so window_ outlives its use and the filter goes away with the
    // window. The application object must already exist.
    PaletteFollower(QWidget* window, std::function<void(QPalette&)> adjust)
        : QObject(window), window_(window), adjust_(std::move(adjust)) {
        setObjectName(QLatin1String(kName));
        Apply();
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        // A filter on the application sees the events of all its objects, hence the check of the
        // receiver.
        if (watched == qApp && e->type() == QEvent::ApplicationPaletteChange) Apply();
        return false;
    }

  private:
    void Apply() {
        // Starts from the application's palette, not the window's own, so repeated changes do not
        // pile up. The adjustment runs last, and its colours are not checked for contrast again.
        QPalette readable = ReadablePalette(QApplication::palette(window_));
        if (adjust_) adjust_(readable);
        if (readable != window_->palette()) window_->setPalette(readable);
    }
    QWidget* window_;
    std::function<void(QPalette&)> adjust_;
};

}  // namespace

QPalette ReadablePalette(QPalette palette) {
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> texts[] = {
        {QPalette::WindowText, QPalette::Window},
        {QPalette::Text, QPalette::Base},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::ToolTipText, QPalette::ToolTipBase},
    };
    // The Disabled group is left as it is, so greyed texts stay faint.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (const auto& [text, back] : texts) {
            palette.setColor(group, text,
                             ReadableOn(palette.color(group, back), palette.color(group, text)));
        }
        // The selection's text colour is kept and its background gives way, the reverse of the
        // pairs above.
        palette.setColor(group, QPalette::Highlight,
                         SeparateFrom(palette.color(group, QPalette::HighlightedText),
                                      palette.color(group, QPalette::Highlight)));
    }
    return palette;
}

void FollowReadablePalette(QWidget* window, std::function<void(QPalette&)> adjust) {
    // One follower a window: a later call replaces the adjustment.
    delete window->findChild<QObject*>(QLatin1String(PaletteFollower::kName),
                                       Qt::FindDirectChildrenOnly);
    // Created after the old one is deleted: both carry the same name, and two followers would each
    // set the window's palette on a change.
    new PaletteFollower(window, std::move(adjust));
}

}  // namespace varnix::res
