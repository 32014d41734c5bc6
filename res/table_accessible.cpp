/*
 * Presents a tree view to assistive tools as a flat table: one row of column headers, then the
 * cells of the rows directly under the view's root. ExposeAsTable marks a view and installs a
 * factory, through which Qt makes the table object when the view's interface is asked for. The
 * table creates header and cell objects on request, registers them with QAccessible and keeps
 * their ids in two caches. Signals from the model only mark those caches stale; the next lookup
 * sweeps them before it uses them. The table owns what it registered and deletes it when it goes.
 */
#include "res/table_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeView>
#include <QWindow>
#include <algorithm>

namespace varnix::res {

namespace {

// Set by ExposeAsTable and read by TableFactory; a view without it is left to Qt's own interface.
constexpr char kTableProperty[] = "varnixAccessibleTable";

// An accessible text given by the model wins over the displayed one, even when it is an empty
// string: the test is whether the model gave a value at all.
QString CellText(const QModelIndex& index) {
    const QVariant told = index.data(Qt::AccessibleTextRole);
    return told.isValid() ? told.toString() : index.data(Qt::DisplayRole).toString();
}

// Only the corner is mapped, as the size is the same on the screen. A rectangle without width or
// height, such as that of a hidden section, stays empty instead of becoming a place on the screen.
QRect GlobalRect(const QWidget* on, const QRect& local) {
    return local.isValid() ? QRect(on->mapToGlobal(local.topLeft()), local.size()) : QRect();
}

// What a header or body cell of a view is besides its text: a leaf of the
// view's window, with no object of its own.
class LeafOfView : public QAccessibleInterface {
  public:
    explicit LeafOfView(QTreeView* view) : view_(view) {}

    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    // Texts come from the model; a request to change one through this interface is ignored.
    void setText(QAccessible::Text, const QString&) override {}

  protected:
    // Becomes null when the view is destroyed, so an object that outlives the view reports itself
    // invalid instead of reading a dead widget.
    QPointer<QTreeView> view_;
};

// A column's header. Its place among the table's children is its column, even
// while the header is hidden: the tree view numbers the cells in its events so.
class HeaderCellAccessible : public LeafOfView {
  public:
    HeaderCellAccessible(QTreeView* view, int column) : LeafOfView(view), column_(column) {}

    int Column() const { return column_; }

    // False once the view, its model or the column is gone. The other methods ask this first and
    // then give empty answers, so an outdated header can still be questioned.
    bool isValid() const override {
        return view_ && view_->model() && column_ < view_->model()->columnCount(view_->rootIndex());
    }
    // Asks Qt for the view's interface instead of storing a pointer to the table, so it cannot
    // keep one that has since been deleted.
    QAccessibleInterface* parent() const override {
        return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
    }

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        QAbstractItemModel* model = view_->model();
        if (t == QAccessible::Name) {
            // The same preference as in CellText: the accessible text if the model gives one, else
            // the displayed caption.
            const QVariant told =
                model->headerData(column_, Qt::Horizontal, Qt::AccessibleTextRole);
            return told.isValid() ? told.toString()
                                  : model->headerData(column_, Qt::Horizontal).toString();
        }
        if (t == QAccessible::Description)
            return model->headerData(column_, Qt::Horizontal, Qt::AccessibleDescriptionRole)
                .toString();
        return {};
    }
    QRect rect() const override {
        if (!isValid() || view_->header()->isHidden()) return {};
        const QHeaderView* header = view_->header();
        // In the coordinates of the header's viewport, with scrolling already counted in. A
        // section at 100 that is 80 wide in a header 24 high gives (100, 0, 80, 24), which is then
        // moved to its place on the screen.
        const QRect section(header->sectionViewportPosition(column_), 0,
                            header->sectionSize(column_), header->height());
        return GlobalRect(header->viewport(), section);
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    // A hidden header or section is reported as invisible but remains a child, so the numbers of
    // the other children do not shift.
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid() || view_->header()->isHidden() || view_->header()->isSectionHidden(column_))
            s.invisible = true;
        return s;
    }

  private:
    int column_;
};

// A cell follows its item: it stays the same object while rows move around it.
class CellAccessible : public LeafOfView, public QAccessibleTableCellInterface {
  public:
    CellAccessible(QTreeView* view, const QModelIndex& index) : LeafOfView(view), index_(index) {}

    bool isValid() const override { return view_ && index_.isValid(); }
    QAccessibleInterface* parent() const override { return table(); }

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return CellText(index_);
        if (t == QAccessible::Description)
            return index_.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    QRect rect() const override {
        return isValid() ? GlobalRect(view_->viewport(), view_->visualRect(index_)) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invisible = true;
            return s;
        }
        const QRect local = view_->visualRect(index_);
        // Rows scrolled out of the viewport still exist as children, so they are told as invisible
        // rather than left out.
        if (!view_->isVisible() || !local.intersects(view_->viewport()->rect())) s.invisible = true;
        const QAbstractItemView::SelectionMode mode = view_->selectionMode();
        s.selectable = mode != QAbstractItemView::NoSelection;
        s.multiSelectable = mode == QAbstractItemView::MultiSelection;
        s.extSelectable = mode == QAbstractItemView::ExtendedSelection;
        s.selected = isSelected();
        s.focusable = view_->focusPolicy() != Qt::NoFocus;
        // Both conditions are needed: the view keeps a current item while the keyboard focus is
        // elsewhere, and that item must not then claim the focus.
        s.focused = view_->hasFocus() && view_->currentIndex() == index_;
        // A cell is disabled by its view as a whole or by its own item's flags.
        s.disabled = !view_->isEnabled() || !(index_.flags() & Qt::ItemIsEnabled);
        return s;
    }
    // The class has two bases, and the caller turns the untyped pointer straight back into a table
    // cell interface. The cast picks that base's part of the object; a plain `this` would point at
    // the wrong one.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override {
        return isValid() && view_->selectionModel() && view_->selectionModel()->isSelected(index_);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    // Read from the persistent index at each call, so the position follows the item; once the item
    // is gone, row and column are both -1.
    int columnIndex() const override { return index_.column(); }
    int rowIndex() const override { return index_.row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override {
        return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
    }

  private:
    // The model keeps this index up to date: a cell made for row 2 answers row 3 after a row is
    // inserted above it, and becomes invalid when its item is removed. Sweep relies on this to
    // find each cell's new key.
    QPersistentModelIndex index_;
};

// The list and its cells: the column headers first, then the rows' cells,
// one row after the other.
class TableAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    explicit TableAccessible(QTreeView* view) : QAccessibleWidget(view, QAccessible::Table) {}
    // Cells and headers have no QObject whose end would make Qt drop them, so each registered one
    // has to be deleted by its id here.
    ~TableAccessible() override {
        for (QAccessible::Id id : std::as_const(cells_)) QAccessible::deleteAccessibleInterface(id);
        for (QAccessible::Id id : std::as_const(headers_))
            QAccessible::deleteAccessibleInterface(id);
    }

    // The constructor accepts nothing but a QTreeView, so the cast back holds.
    QTreeView* View() const { return static_cast<QTreeView*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        // Other requests go to the base class, so what the widget's interface already offers is
        // not lost.
        return QAccessibleWidget::interface_cast(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const QAbstractItemView::SelectionMode mode = View()->selectionMode();
        s.multiSelectable = mode == QAbstractItemView::MultiSelection ||
                            mode == QAbstractItemView::ExtendedSelection;
        return s;
    }

    int childCount() const override {
        const int columns = columnCount();
        // The headers count as one more row, even when hidden: 3 rows of 4 columns give 16
        // children. Without columns there are none, whatever the number of rows.
        return columns ? (rowCount() + 1) * columns : 0;
    }
    // With 4 columns, children 0 to 3 are headers, and child 9 is row 9 / 4 - 1 = 1, column 9 % 4
    // = 1. An index past the end becomes a row that cellAt refuses. The test for no columns also
    // prevents a division by zero.
    QAccessibleInterface* child(int index) const override {
        const int columns = columnCount();
        if (index < 0 || !columns) return nullptr;
        if (index < columns) return Header(index);
        return cellAt(index / columns - 1, index % columns);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Must come before the cast below: among this table's own children only
        // HeaderCellAccessible has the column header role, but a foreign object with that role
        // could be of another class.
        if (!child || child->parent() != this) return -1;
        if (child->role() == QAccessible::ColumnHeader) {
            const int column = static_cast<const HeaderCellAccessible*>(child)->Column();
            return column < columnCount() ? column : -1;
        }
        auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
        if (!cell || !child->isValid()) return -1;
        // The reverse of child(): row 1, column 1 of 4 columns gives (1 + 1) * 4 + 1 = 9. The two
        // formulas must change together.
        return (cell->rowIndex() + 1) * columnCount() + cell->columnIndex();
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint global(x, y);
        QHeaderView* header = View()->header();
        // The header is tried first because it is a widget of its own, with its own coordinates;
        // indexAt below knows only the body of the view.
        if (header->isVisible()) {
            const QPoint at = header->viewport()->mapFromGlobal(global);
            if (header->viewport()->rect().contains(at)) {
                const int column = header->logicalIndexAt(at);
                // A negative index means the point lies in the header but on no section.
                return column >= 0 ? Header(column) : nullptr;
            }
        }
        const QModelIndex index = View()->indexAt(View()->viewport()->mapFromGlobal(global));
        return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
    }
    // Gives the current item whether or not the view has the keyboard focus; the cell's own state
    // tells the two apart.
    QAccessibleInterface* focusChild() const override {
        const QModelIndex current = View()->currentIndex();
        return current.isValid() ? cellAt(current.row(), current.column()) : nullptr;
    }

    // The table.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return nullptr;
        // Must precede the lookup: after rows have moved, an old key may lead to another item's
        // cell, and the sweep replaces the hash that the iterator below points into.
        Fresh();
        const quint64 key = Key(row, column);
        if (const auto it = cells_.constFind(key); it != cells_.constEnd()) {
            QAccessibleInterface* cell = QAccessible::accessibleInterface(*it);
            // A cached cell is handed out only if its item still exists and still stands at the
            // place asked for; otherwise it is deleted and a new one made below.
            if (cell && cell->isValid() && KeyOf(cell) == key) return cell;
            QAccessible::deleteAccessibleInterface(*it);
            cells_.erase(it);
        }
        QTreeView* view = View();
        auto* cell = new CellAccessible(view, view->model()->index(row, column, view->rootIndex()));
        // Registering hands the object to QAccessible, which keeps it until it is deleted by id;
        // the cache remembers only that id.
        cells_.insert(key, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    int columnCount() const override {
        const QAbstractItemModel* model = View()->model();
        return model ? model->columnCount(View()->rootIndex()) : 0;
    }
    int rowCount() const override {
        const QAbstractItemModel* model = View()->model();
        return model ? model->rowCount(View()->rootIndex()) : 0;
    }
    QString columnDescription(int column) const override {
        QAccessibleInterface* header = column < columnCount() ? Header(column) : nullptr;
        return header ? header->text(QAccessible::Name) : QString();
    }
    QString rowDescription(int) const override { return {}; }

    // Counts cells, not rows: one selected row of four selectable cells gives 4.
    int selectedCellCount() const override { return int(Selected().size()); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (const QModelIndex& index : Selected())
            if (QAccessibleInterface* cell = cellAt(index.row(), index.column())) cells << cell;
        return cells;
    }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    // The selection model names only columns selected over all their rows. They are sorted, so the
    // caller does not depend on the order in which they were selected.
    QList<int> selectedColumns() const override {
        QList<int> columns;
        if (QItemSelectionModel* s = View()->selectionModel()) {
            for (const QModelIndex& index : s->selectedColumns()) columns << index.column();
        }
        std::sort(columns.begin(), columns.end());
        return columns;
    }
    QList<int> selectedRows() const override {
        QList<int> rows;
        if (QItemSelectionModel* s = View()->selectionModel()) {
            for (const QModelIndex& index : s->selectedRows())
                if (index.parent() == View()->rootIndex()) rows << index.row();
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    bool isColumnSelected(int column) const override {
        QItemSelectionModel* s = View()->selectionModel();
        return s && s->isColumnSelected(column, View()->rootIndex());
    }
    bool isRowSelected(int row) const override {
        QItemSelectionModel* s = View()->selectionModel();
        return s && s->isRowSelected(row, View()->rootIndex());
    }
    // Rows only: the lists select whole rows.
    bool selectRow(int row) override { return SelectRow(row, true); }
    bool unselectRow(int row) override { return SelectRow(row, false); }
    // Returning false tells the caller that the request was not carried out.
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }

    // Told only while a screen reader listens: the cells of removed items go at
    // once, so it hears of them now.
    void modelChange(QAccessibleTableModelChangeEvent* event) override {
        // A changed text is read from the item when asked; other changes move cells.
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged) Sweep();
    }

  private:
    static quint64 Key(int row, int column) {
        // The row takes the upper 32 bits and the column the lower: row 2, column 3 gives 2 * 2^32
        // + 3 = 8589934595. Converting to 32 bits unsigned first keeps a negative column from
        // spilling into the row's half.
        return (quint64(quint32(row)) << 32) | quint32(column);
    }

    // Rows or columns that came, went or moved leave the cache stale; it is
    // set right when next asked (nothing is done while the view goes away).
    void Fresh() const {
        QAbstractItemModel* model = View()->model();
        // The view may be given another model at any time, so the one being watched is compared at
        // each call and the connections are moved over when it differs.
        if (model != watched_) {
            // Without this a former model that is still alive would go on marking the cache. One
            // already destroyed reads as null here, and its connections ended with it.
            if (watched_) QObject::disconnect(watched_, nullptr, &watcher_, nullptr);
            watched_ = model;
            if (model) {
                const auto stale = [this] { stale_ = true; };
                QObject::connect(model, &QAbstractItemModel::rowsInserted, &watcher_, stale);
                QObject::connect(model, &QAbstractItemModel::rowsRemoved, &watcher_, stale);
                QObject::connect(model, &QAbstractItemModel::rowsMoved, &watcher_, stale);
                QObject::connect(model, &QAbstractItemModel::columnsInserted, &watcher_, stale);
                QObject::connect(model, &QAbstractItemModel::columnsRemoved, &watcher_, stale);
                QObject::connect(model, &QAbstractItemModel::columnsMoved, &watcher_, stale);
                QObject::connect(model, &QAbstractItemModel::layoutChanged, &watcher_, stale);
                QObject::connect(model, &QAbstractItemModel::modelReset, &watcher_, stale);
            }
            // A change of model sends none of the signals above, so the mark is set by hand.
            stale_ = true;
        }
        if (!stale_) return;
        // Cleared before the sweep, so a mark set while it runs is not lost.
        stale_ = false;
        Sweep();
    }

    // Headers are cached by column number and read their caption when asked, so a moved column
    // needs no new object. The column is not checked against the count here; the header's own
    // isValid judges that.
    QAccessibleInterface* Header(int column) const {
        Fresh();
        if (const auto it = headers_.constFind(column); it != headers_.constEnd())
            return QAccessible::accessibleInterface(*it);
        auto* header = new HeaderCellAccessible(View(), column);
        headers_.insert(column, QAccessible::registerAccessibleInterface(header));
        return header;
    }

    static quint64 KeyOf(QAccessibleInterface* cell) {
        QAccessibleTableCellInterface* at = cell->tableCellInterface();
        // An object without a cell interface gets a key with all bits set. No cell that cellAt
        // looks for can have it, since row and column are not negative there.
        return at ? Key(at->rowIndex(), at->columnIndex()) : ~quint64(0);
    }

    // Cells are keyed anew by where their items are now; those of items gone
    // are dropped, and so are the headers of columns gone.
    void Sweep() const {
        // A new hash is built because old and new keys overlap: after an insertion at the top, the
        // cell of (0, 0) belongs at (1, 0), where the next row's cell is still entered.
        QHash<quint64, QAccessible::Id> placed;
        for (auto it = cells_.cbegin(); it != cells_.cend(); ++it) {
            QAccessibleInterface* cell = QAccessible::accessibleInterface(it.value());
            const bool kept = cell && cell->isValid();
            // Should two cells claim the same place, the first one met stays and the other is
            // deleted, so a key never stands for two objects.
            if (kept && !placed.contains(KeyOf(cell))) {
                placed.insert(KeyOf(cell), it.value());
            } else {
                QAccessible::deleteAccessibleInterface(it.value());
            }
        }
        cells_ = std::move(placed);
        const int columns = columnCount();
        for (auto it = headers_.begin(); it != headers_.end();) {
            if (it.key() < columns) {
                // The iterator moves on only for a header that stays; erase already returns the
                // next one.
                ++it;
                continue;
            }
            QAccessible::deleteAccessibleInterface(it.value());
            it = headers_.erase(it);
        }
    }

    QModelIndexList Selected() const {
        QItemSelectionModel* s = View()->selectionModel();
        return s ? s->selectedIndexes() : QModelIndexList();
    }

    // Works on the selection model directly, which does not know the view's selection mode, so the
    // mode is honoured here. A row out of range, a view without a selection model and a view that
    // allows no selection all give false.
    bool SelectRow(int row, bool select) {
        QTreeView* view = View();
        QItemSelectionModel* s = view->selectionModel();
        if (!s || row < 0 || row >= rowCount() ||
            view->selectionMode() == QAbstractItemView::NoSelection)
            return false;
        const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
        // With the Rows flag the index of column 0 stands for the whole row.
        QItemSelectionModel::SelectionFlags how = QItemSelectionModel::Rows;
        if (!select) {
            how |= QItemSelectionModel::Deselect;
        } else if (view->selectionMode() == QAbstractItemView::SingleSelection) {
            // In a list that allows one row the former selection must be cleared along with it, or
            // two rows would end up selected.
            how |= QItemSelectionModel::ClearAndSelect;
        } else {
            how |= QItemSelectionModel::Select;
        }
        s->select(index, how);
        return true;
    }

    // The receiver of the model's signals. It is destroyed with the table, which ends the
    // connections, so their lambdas cannot run on a table that is gone. This and the fields below
    // are mutable because the const queries keep the caches up to date.
    mutable QObject watcher_;
    mutable QPointer<QAbstractItemModel> watched_;
    // May start false: the first lookup on a view with a model finds it unwatched and sets the
    // mark.
    mutable bool stale_ = false;
    // Ids by Key(row, column). Ids are kept rather than pointers because QAccessible can be asked
    // whether an id still has an object.
    mutable QHash<quint64, QAccessible::Id> cells_;
    mutable QHash<int, QAccessible::Id> headers_;
};

QList<QAccessibleInterface*> CellAccessible::columnHeaderCells() const {
    if (!isValid() || view_->header()->isHidden()) return {};
    QAccessibleInterface* table = this->table();
    // The header of a column is the table's child with the same number, so the column serves
    // directly as the child index.
    QAccessibleInterface* header = table ? table->child(index_.column()) : nullptr;
    return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
}

// Qt asks its factories about objects of every kind; null leaves an object to the others, so views
// that were not marked are not affected.
QAccessibleInterface* TableFactory(const QString&, QObject* object) {
    auto* view = qobject_cast<QTreeView*>(object);
    if (view && view->property(kTableProperty).toBool()) return new TableAccessible(view);
    return nullptr;
}

}  // namespace

void ExposeAsTable(QTreeView* view) {
    // The static's initialiser runs once, so the factory is installed a single time however many
    // views are exposed.
    static const bool installed = (QAccessible::installFactory(TableFactory), true);
    (void)installed;
    // Must be set before the query below, which may call the factory, and the factory looks for
    // this mark.
    view->setProperty(kTableProperty, true);
    // Qt keeps one interface per object, so one made before the mark was set would stay in use. It
    // is deleted, and the next query makes the table. Calling this again for the same view finds
    // the table and leaves it alone.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(view);
        made && !dynamic_cast<TableAccessible*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

}  // namespace varnix::res
