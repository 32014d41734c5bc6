#pragma once

class QTreeView;

namespace varnix::res {

// Shows a flat list in columns to screen readers as a table: rows of cells
// under column headers, the current row's cell focused, rather than a tree
// with levels and expand states. Only for views whose rows have no children.
// A view already made for the list is dropped, so the next one is the table.
void ExposeAsTable(QTreeView* view);

}  // namespace varnix::res
