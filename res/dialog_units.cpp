/*
 * Chooses the font a dialog is drawn in and converts dialog units to pixels. The units are
 * measured from the template's font, even when a high-density screen leads DialogFont to draw with
 * a scalable substitute, so the layout does not depend on that choice. The substitute is in turn
 * sized from those units. The search for the font file runs once per process and its outcome is
 * shared by later calls.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "res/dialog_builder.h"

namespace varnix::res {

namespace {

constexpr char kDialogFace[] = "MS Sans Serif";

// Windows' MulDiv: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
    // The product is formed in 64 bits so it cannot overflow. Half the divisor is added, or
    // subtracted for negatives, before the truncating division: 8 * 96 / 72 becomes (768 + 36) /
    // 72 = 11. The divisor must be positive.
    long long n = static_cast<long long>(a) * b;
    long long q = (n >= 0 ? n + c / 2 : n - c / 2) / c;
    return static_cast<int>(q);
}

bool LoadDialogFontOnce() {
    static std::once_flag once;
    static bool loaded = false;
    // The outcome, including failure, is kept for the process, so changing the environment
    // variable later has no effect. The variable's folder is tried first, and a file that is
    // absent, unloadable or lacks the expected family lets the search go on.
    std::call_once(once, [] {
        QStringList dirs;
        if (const char* dir = std::getenv("VARNIX_DIALOG_FONT_DIR"); dir && *dir) {
            dirs << QString::fromLocal8Bit(dir);
        }
        dirs << QStringLiteral("/usr/share/wine/fonts");
        for (const QString& dir : dirs) {
            const QString file = QDir(dir).filePath(QStringLiteral("ms_sans_serif.ttf"));
            if (!QFile::exists(file)) continue;
            const int handle = QFontDatabase::addApplicationFont(file);
            if (handle < 0) continue;
            if (QFontDatabase::applicationFontFamilies(handle).contains(
                    QLatin1String(kDialogFace))) {
                loaded = true;
                return;
            }
        }
    });
    return loaded;
}

// The template's font as Windows would draw it at 96 dots per inch.
QFont TemplateFont(const char* face, int pointSize) {
    const QString family = QString::fromUtf8(face ? face : kDialogFace);
    QFont font;
    if (family == QLatin1String(kDialogFace) && LoadDialogFontOnce()) {
        font = QFont(family);
    } else {
        font = QFont(family);
        // The requested family stays first, so the others serve just when it is not installed.
        font.setFamilies({family, QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"),
                          QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
        font.setStyleHint(QFont::SansSerif);
    }
    // Windows sizes a dialog font for 96 dots per inch: 8 points are 11 pixels.
    font.setPixelSize(std::max(1, MulDiv(pointSize, 96, 72)));
    font.setWeight(QFont::Normal);
    return font;
}

bool IsSmoothlyScalable(const QFont& font) {
    const QFontInfo info(font);
    return QFontDatabase::isSmoothlyScalable(info.family(), info.styleName());
}

// A sans font whose glyphs scale, at the largest size that keeps within the
// dialog units of `units`, so every control keeps its place and its text fits.
QFont ScalableFontFor(DialogUnits units) {
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("FreeSans"),
                      QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif, QFont::PreferOutline);
    font.setWeight(QFont::Normal);
    int best = 1;
    // Height ends the search, since it grows with the size, while a size that is too wide is
    // merely not taken. For units of 6 x 13 sizes up to 52 are tried, and the last one within both
    // limits wins. If none fits, the size stays 1.
    for (int pixels = 1; pixels <= 4 * units.baseY; ++pixels) {
        font.setPixelSize(pixels);
        const DialogUnits got = UnitsForFont(font);
        if (got.baseY > units.baseY) break;
        if (got.baseX <= units.baseX) best = pixels;
    }
    font.setPixelSize(best);
    return font;
}

bool HighDensityScreen() {
    // The cast guards against a missing or non-GUI application object, which has no pixel ratio to
    // ask for.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
           qApp->devicePixelRatio() > 1.0;
}

}  // namespace

QFont DialogFont(const char* face, int pointSize) {
    QFont font = TemplateFont(face, pointSize);
    // A bitmap font's glyphs keep their pixel size on a high-density screen
    // while their places scale, which tears every word apart.
    if (HighDensityScreen() &&
        (QFontInfo(font).family() == QLatin1String(kDialogFace) || !IsSmoothlyScalable(font))) {
        font = ScalableFontFor(UnitsForFont(font));
    }
    return font;
}

DialogUnits DialogUnitsFor(const char* face, int pointSize) {
    return UnitsForFont(TemplateFont(face, pointSize));
}

QFont DialogFont(const DialogTemplate& dialog) {
    return DialogFont(dialog.fontFace, dialog.fontPointSize);
}

bool HaveDialogFont() { return LoadDialogFontOnce(); }

DialogUnits UnitsForFont(const QFont& font) {
    QFontMetrics fm(font);
    const int cx = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogUnits units;
    // The 52 letters divided by 26 give twice the average advance, and adding 1 before halving
    // rounds it. An advance of 286 gives 11, then 12 / 2 = 6 for an average of 5.5. The floor of 1
    // keeps the units positive.
    units.baseX = std::max(1, (cx / 26 + 1) / 2);
    units.baseY = std::max(1, fm.height());
    return units;
}

int DialogXToPixels(int x, DialogUnits units) { return MulDiv(x, units.baseX, 4); }
int DialogYToPixels(int y, DialogUnits units) { return MulDiv(y, units.baseY, 8); }

QRect DialogRectToPixels(const DialogRect& r, DialogUnits units) {
    const int left = DialogXToPixels(r.x, units);
    const int top = DialogYToPixels(r.y, units);
    // Converting the far edge instead of the width makes neighbours that touch in the template
    // touch in pixels. With baseX 6, x 1 and width 1 give edges 2 and 3, so 1 pixel wide, where
    // the width alone would round to 2 and overlap the next control.
    const int right = DialogXToPixels(r.x + r.w, units);
    const int bottom = DialogYToPixels(r.y + r.h, units);
    return QRect(left, top, right - left, bottom - top);
}

QSize DialogSizeToPixels(int width, int height, DialogUnits units) {
    return QSize(DialogXToPixels(width, units), DialogYToPixels(height, units));
}

}  // namespace varnix::res
