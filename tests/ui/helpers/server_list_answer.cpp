/*
 * The callback leaves any modal that is not a CServerListDlg untouched, and picks through the
 * dialog's own OnSelect.
 */
#include "helpers/server_list_answer.h"

#include <QTreeWidget>

#include "dialogs/server_list_dlg.h"

namespace varnix::testing {

std::unique_ptr<ModalAnswer> SelectInServerList(int row) {
    return std::make_unique<ModalAnswer>([row](QWidget* modal) {
        auto* list = qobject_cast<CServerListDlg*>(modal);
        if (!list) return;
        // Cleared first, so a negative row reaches OnSelect with nothing selected.
        list->List()->clearSelection();
        if (row >= 0) list->List()->setCurrentItem(list->List()->topLevelItem(row));
        list->OnSelect();
    });
}

}  // namespace varnix::testing
