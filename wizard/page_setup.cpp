/*
 * Fills a built dialog from the template it was made from. Both functions look the template up by
 * window, walk its control definitions and act on the widgets found by identifier; a window with
 * no template is left as it is.
 */
#include "wizard/page_setup.h"

#include "controls/hover_button.h"
#include "res/bitmaps.h"
#include "res/dialog_builder.h"
#include "res/strings.h"

namespace varnix {

void SetTemplateTexts(QWidget* window) {
    const res::DialogTemplate* dialog = res::TemplateOf(window);
    if (!dialog) return;
    for (const res::ControlDef& control : dialog->controls) {
        if (control.textString && control.id != res::kNoId) {
            res::SetTextFromStringTable(control.textString, res::Control(window, control.id));
        }
    }
    if (dialog->captionString) res::SetTextFromStringTable(dialog->captionString, window);
}

void SetTemplateButtonBitmaps(QWidget* window) {
    const res::DialogTemplate* dialog = res::TemplateOf(window);
    if (!dialog) return;
    for (const res::ControlDef& control : dialog->controls) {
        const res::ButtonBitmaps* bitmaps = res::FindButtonBitmaps(dialog->number, control.id);
        // Both lookups must succeed: bitmaps listed for something other than a CHoverButton, or
        // such a button without bitmaps, are passed over.
        auto* button = res::ControlAs<CHoverButton>(window, control.id);
        if (bitmaps && button)
            button->SetBitmaps(bitmaps->normal, bitmaps->disabled, bitmaps->hover);
    }
}

}  // namespace varnix
