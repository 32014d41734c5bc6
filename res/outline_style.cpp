/*
 * Draws a one-pixel outline over frames, buttons, check and radio indicators, combo boxes and spin
 * boxes, on top of what the wrapped style paints. OutlineColour works the colour out from the
 * palette at each draw, so a palette change needs no further call. UseOutlinedControls puts the
 * proxy in place for the whole application.
 */
#include "res/outline_style.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include "res/contrast.h"

namespace varnix::res {

namespace {

// A margin above the minimum: antialiased edges are drawn a shade lighter.
constexpr double kOutlineTarget = kMinOutlineContrast + 0.4;

// t runs from 0 (from) to 1 (to): a channel going from 0 to 200 at t 0.25 gives 50. Alpha is not
// carried over.
QColor Mix(const QColor& from, const QColor& to, double t) {
    const QColor a = from.toRgb(), b = to.toRgb();
    return QColor(qRound(a.red() + (b.red() - a.red()) * t),
                  qRound(a.green() + (b.green() - a.green()) * t),
                  qRound(a.blue() + (b.blue() - a.blue()) * t));
}

void DrawOutline(QPainter* painter, const QStyleOption* option, const QRect& rect, bool round) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, round);
    painter->setPen(QPen(OutlineColour(option->palette), 1));
    painter->setBrush(Qt::NoBrush);
    if (round) {
        // The half-pixel inset puts the centre of the pen on pixel centres, so the circle stays
        // inside rect.
        painter->drawEllipse(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
    } else {
        // A one-pixel pen covers one column and row more than the size given: for a rect 13 wide,
        // 12 is passed and 13 columns are painted.
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

}  // namespace

QColor OutlineColour(const QPalette& palette) {
    const QColor text = palette.color(QPalette::WindowText);
    if (IsHighContrast(palette)) return text;
    const QColor window = palette.color(QPalette::Window);
    const QColor base = palette.color(QPalette::Base);
    // From the text towards the window, as far as both backgrounds allow.
    QColor best = text;
    // Moves in steps of 5% and keeps the last colour that passed. If the first step already fails,
    // the plain text colour is returned, whatever its contrast; 95% is the furthest it goes.
    for (int step = 1; step < 20; ++step) {
        const QColor mixed = Mix(text, window, step / 20.0);
        if (ContrastRatio(mixed, window) < kOutlineTarget ||
            ContrastRatio(mixed, base) < kOutlineTarget)
            break;
        best = mixed;
    }
    return best;
}

OutlinedStyle::OutlinedStyle(QStyle* base) : QProxyStyle(base) {}

void OutlinedStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const {
    // The base style paints first, or its own frame would cover the outline.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    switch (element) {
        case PE_Frame:
        case PE_FrameLineEdit:
        case PE_PanelButtonCommand:
        case PE_FrameDefaultButton:
        case PE_IndicatorCheckBox:
            DrawOutline(painter, option, option->rect, false);
            break;
        case PE_IndicatorRadioButton:
            DrawOutline(painter, option, option->rect, true);
            break;
        default:
            break;
    }
}

void OutlinedStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                       QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control == CC_ComboBox || control == CC_SpinBox)
        DrawOutline(painter, option, option->rect, false);
}

void UseOutlinedControls() {
    // A second call finds the proxy installed and changes nothing.
    if (qobject_cast<OutlinedStyle*>(QApplication::style())) return;
    // The proxy owns its base, and the application deletes the style it replaces.
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    // create() returns null for a name no style answers to; Fusion is built into Qt.
    if (!base) base = QStyleFactory::create(QStringLiteral("Fusion"));
    QApplication::setStyle(new OutlinedStyle(base));
}

}  // namespace varnix::res
