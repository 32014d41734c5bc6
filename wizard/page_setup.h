#pragma once

class QWidget;

namespace varnix {

// Puts on every control of the window the string its template names for it,
// and the template's caption string on the window.
void SetTemplateTexts(QWidget* window);

// Gives every picture button of the window the bitmaps listed for it.
void SetTemplateButtonBitmaps(QWidget* window);

}  // namespace varnix
