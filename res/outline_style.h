#pragma once

#include <QColor>
#include <QPalette>
#include <QProxyStyle>

namespace varnix::res {

// The least contrast a control's outline needs against what is behind it.
constexpr double kMinOutlineContrast = 3.0;

// The colour of controls' outlines in a palette: the text's own in a
// high-contrast palette, else the lightest shade between text and window that
// stands out from both the window and a field's base.
QColor OutlineColour(const QPalette& palette);

// The platform's style with every control's edge (fields, lists, check and
// radio boxes, combo boxes, push buttons) drawn over in OutlineColour, so no
// palette leaves a control without a visible outline. (Group boxes draw their
// own frame in that colour.)
class OutlinedStyle : public QProxyStyle {
    Q_OBJECT
  public:
    explicit OutlinedStyle(QStyle* base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
};

// Gives the application the outlined form of its style (once).
void UseOutlinedControls();

}  // namespace varnix::res
