/*
 * Creates the widgets for three control classes that dialog templates name, and translates each
 * template's style bits into Qt settings. The class name alone decides which widget is made; the
 * parent also leads back to the dialog template when a button's words are looked up.
 */
#include "controls/control_factory.h"

#include <QHeaderView>
#include <cstring>

#include "controls/drop_list.h"
#include "controls/hover_button.h"
#include "controls/hyperlink.h"
#include "res/bitmaps.h"
#include "res/dialog_builder.h"
#include "res/templates.h"

namespace varnix {

QWidget* MakeCustomControl(const res::ControlDef& control, QWidget* parent) {
    if (!control.className) return nullptr;
    if (std::strcmp(control.className, "CHoverButton") == 0) {
        auto* button = new CHoverButton(parent);
        const res::DialogTemplate* dialog = res::TemplateOf(parent);
        // Words are found by dialog number and control id together. Without a template or an
        // entry, the button is returned with no drawn words set.
        if (const res::ButtonBitmaps* b =
                dialog ? res::FindButtonBitmaps(dialog->number, control.id) : nullptr) {
            res::SetDrawnWords(button, QString::fromUtf8(b->words));
        }
        // StrongFocus takes the focus by Tab and by click; ClickFocus keeps the control out of the
        // Tab order.
        button->setFocusPolicy((control.styles & res::style::TabStop) ? Qt::StrongFocus
                                                                      : Qt::ClickFocus);
        return button;
    }
    if (std::strcmp(control.className, "CHyperLink") == 0) {
        auto* link = new CHyperLink(parent);
        Qt::Alignment align = Qt::AlignTop | Qt::AlignLeft;
        if (control.styles & res::style::Center) align = Qt::AlignTop | Qt::AlignHCenter;
        // Tested after Center, so Right wins when both bits are set.
        if (control.styles & res::style::Right) align = Qt::AlignTop | Qt::AlignRight;
        if (control.styles & res::style::CenterVert) {
            // Swaps only the vertical part: Center with CenterVert ends as AlignHCenter and
            // AlignVCenter.
            align = (align & ~Qt::AlignVertical_Mask) | Qt::AlignVCenter;
        }
        link->setAlignment(align);
        return link;
    }
    if (std::strcmp(control.className, "CDropListCtrl") == 0) {
        using namespace res::style;
        auto* list = new CDropListCtrl(parent);
        // These calls make a tree view look and act like a flat list. Uniform heights let Qt
        // measure one row for all, so rows must not differ in height.
        list->setRootIsDecorated(false);
        list->setItemsExpandable(false);
        list->setUniformRowHeights(true);
        list->setAllColumnsShowFocus(true);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setSelectionMode((control.styles & SingleSel) ? QAbstractItemView::SingleSelection
                                                            : QAbstractItemView::ExtendedSelection);
        list->setHeaderHidden(!(control.styles & Report));
        // The style bit is a negative one: headers can be clicked unless NoSortHeader is set.
        list->header()->setSectionsClickable(!(control.styles & NoSortHeader));
        list->header()->setSectionsMovable(false);
        list->header()->setStretchLastSection(false);
        if (!(control.styles & Border)) list->setFrameShape(QFrame::NoFrame);
        list->setFocusPolicy((control.styles & TabStop) ? Qt::StrongFocus : Qt::ClickFocus);
        list->SetSortOnInsert((control.styles & SortAscending) != 0);
        const bool acceptsFiles = (control.styles & AcceptFiles) != 0;
        list->setAcceptDrops(acceptsFiles);
        // Drag and drop events of a scroll area arrive at its viewport, so the viewport needs the
        // same setting as the list.
        list->viewport()->setAcceptDrops(acceptsFiles);
        return list;
    }
    return nullptr;
}

}  // namespace varnix
