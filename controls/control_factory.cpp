#include "controls/control_factory.h"

#include <cstring>

#include "controls/hover_button.h"
#include "controls/hyperlink.h"
#include "res/templates.h"

namespace varnix {

QWidget* MakeCustomControl(const res::ControlDef& control, QWidget* parent) {
    if (!control.className) return nullptr;
    if (std::strcmp(control.className, "CHoverButton") == 0) {
        auto* button = new CHoverButton(parent);
        button->setFocusPolicy((control.styles & res::style::TabStop) ? Qt::StrongFocus
                                                                      : Qt::ClickFocus);
        return button;
    }
    if (std::strcmp(control.className, "CHyperLink") == 0) {
        auto* link = new CHyperLink(parent);
        Qt::Alignment align = Qt::AlignTop | Qt::AlignLeft;
        if (control.styles & res::style::Center) align = Qt::AlignTop | Qt::AlignHCenter;
        if (control.styles & res::style::Right) align = Qt::AlignTop | Qt::AlignRight;
        if (control.styles & res::style::CenterVert) {
            align = (align & ~Qt::AlignVertical_Mask) | Qt::AlignVCenter;
        }
        link->setAlignment(align);
        return link;
    }
    return nullptr;
}

}  // namespace varnix
