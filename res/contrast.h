#pragma once

#include <QColor>
#include <QPalette>
#include <QPixmap>
#include <functional>

class QWidget;

namespace varnix::res {

// The least contrast a text needs against what is behind it to be read.
constexpr double kMinTextContrast = 4.5;

// The relative luminance of a colour (sRGB, 0 black .. 1 white).
double Luminance(const QColor& colour);
// The contrast ratio of two colours, 1 .. 21, whichever is lighter.
double ContrastRatio(const QColor& a, const QColor& b);
// `wanted` when it has kMinTextContrast on `background`, else black or white,
// whichever stands out more.
QColor ReadableOn(const QColor& background, const QColor& wanted);

// A palette whose window and text colours are a dark theme's (light text on a
// dark window).
bool IsDark(const QPalette& palette);
// A palette made for high contrast: a (nearly) white or black window with at
// least 15:1 between it and its text.
bool IsHighContrast(const QPalette& palette);

// The background of the wizard's own controls: the template's beige where the
// desktop's palette is an ordinary light one, else the palette's window colour,
// so that the palette's texts always stand on a background made for them.
QColor WizardBackground(const QPalette& palette);

// The palettes the windows are checked and shown in: the style's light one,
// a dark desktop's and a high-contrast one (white on black).
enum class Theme { Light, Dark, HighContrast };
QPalette ThemePalette(Theme theme, const QPalette& light);

// The palette with each text colour readable on its background: a text that
// is not is moved towards black or white, a selection's background away from
// its text (many styles and desktops select with white on a mid blue).
QPalette ReadablePalette(QPalette palette);
// Gives the window the readable form of the application's palette (changed by
// `adjust` when given) now and whenever the application's palette changes.
void FollowReadablePalette(QWidget* window, std::function<void(QPalette&)> adjust = {});

// A picture for the palette: as drawn in a light palette; in a dark one its
// grey and black ink (the words, arrows and outlines drawn on the light
// template) turned light, its colours kept.
QPixmap PictureFor(const QPixmap& picture, const QPalette& palette);
// True for a pixel of a picture's ink: opaque, grey and dark.
bool IsInk(QRgb pixel);

// GTK's dark preference, which Qt 6.4 does not turn into a palette: GTK_THEME
// naming a ":dark" variant, else gtk-application-prefer-dark-theme (or a
// theme name ending in "-dark") in $XDG_CONFIG_HOME/gtk-3.0/settings.ini.
bool GtkPrefersDark();
// The palette the window program starts with: the platform's, made dark when
// GTK prefers dark and the platform did not follow.
QPalette DesktopPalette(const QPalette& platform);

}  // namespace varnix::res
