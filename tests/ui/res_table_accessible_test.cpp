// Flat lists as a screen reader meets them: tables of rows and cells under
// column headers, with the selection, the focused row and cells that follow
// their items.

#include <QAccessible>
#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>

#include "controls/drop_list.h"
#include "res/basic_controls.h"

using namespace varnix;

namespace {

using MakeList = std::function<QTreeWidget*(QWidget*)>;

// Set up as the dialog builder sets up a report list.
QTreeWidget* Flat(QTreeWidget* list, QAbstractItemView::SelectionMode mode) {
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(mode);
    list->setHeaderLabels({"Name", "Size"});
    for (const char* name : {"alpha", "beta", "gamma"})
        list->addTopLevelItem(
            new QTreeWidgetItem(QStringList{name, QString::number(qstrlen(name))}));
    return list;
}

// A window with the list and something else to take the focus.
struct Fixture {
    QWidget window;
    QTreeWidget* list;
    QWidget* other;
    explicit Fixture(const MakeList& make) {
        auto* layout = new QVBoxLayout(&window);
        other = new QWidget(&window);
        other->setFocusPolicy(Qt::StrongFocus);
        list = make(&window);
        layout->addWidget(other);
        layout->addWidget(list);
        window.resize(300, 300);
    }
    QAccessibleInterface* Table() const { return QAccessible::queryAccessibleInterface(list); }
    QAccessibleTableInterface* Cells() const { return Table()->tableInterface(); }
};

QString Text(QAccessibleInterface* iface) { return iface ? iface->text(QAccessible::Name) : "-"; }

}  // namespace

class TableAccessibleTest : public QObject {
    Q_OBJECT

  private slots:
    void kinds_data() {
        QTest::addColumn<MakeList>("make");
        QTest::newRow("report list") << MakeList([](QWidget* p) {
            return Flat(new res::ReportList(p), QAbstractItemView::SingleSelection);
        });
        QTest::newRow("drop list") << MakeList([](QWidget* p) {
            return Flat(new CDropListCtrl(p), QAbstractItemView::ExtendedSelection);
        });
    }

    void isATableOfCellsUnderHeaders_data() { kinds_data(); }
    void isATableOfCellsUnderHeaders() {
        QFETCH(MakeList, make);
        Fixture f(make);
        QAccessibleInterface* table = f.Table();
        QCOMPARE(table->role(), QAccessible::Table);
        QAccessibleTableInterface* cells = f.Cells();
        QVERIFY(cells);
        QCOMPARE(cells->rowCount(), 3);
        QCOMPARE(cells->columnCount(), 2);
        QCOMPARE(table->childCount(), (3 + 1) * 2);
        QCOMPARE(cells->columnDescription(1), QString("Size"));

        QAccessibleInterface* cell = cells->cellAt(1, 1);
        QCOMPARE(cell->role(), QAccessible::Cell);
        QCOMPARE(Text(cell), QString("4"));
        QCOMPARE(cell->parent(), table);
        QCOMPARE(cells->cellAt(1, 1), cell);  // one object, asked twice
        QCOMPARE(cells->cellAt(3, 0), nullptr);
        const QList<QAccessibleInterface*> headers =
            cell->tableCellInterface()->columnHeaderCells();
        QCOMPARE(headers.size(), 1);
        QCOMPARE(headers[0]->role(), QAccessible::ColumnHeader);
        QCOMPARE(Text(headers[0]), QString("Size"));

        // Headers first, then the rows' cells row by row, both ways round.
        QCOMPARE(Text(table->child(0)), QString("Name"));
        QCOMPARE(Text(table->child(2)), QString("alpha"));
        QCOMPARE(Text(table->child(7)), QString("5"));
        for (int i = 0; i < table->childCount(); ++i)
            QCOMPARE(table->indexOfChild(table->child(i)), i);
    }

    void aPlainTreeStaysATree() {
        QTreeWidget tree;
        QCOMPARE(QAccessible::queryAccessibleInterface(&tree)->role(), QAccessible::Tree);
    }

    // What a screen reader asks on a focus event: the focused child. The
    // events themselves are sent only to a live bus (the window tests).
    void focusIsOnTheCurrentRow_data() { kinds_data(); }
    void focusIsOnTheCurrentRow() {
        QFETCH(MakeList, make);
        Fixture f(make);
        f.window.show();
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.list->setFocus();
        QVERIFY(f.list->hasFocus());
        f.list->setCurrentItem(f.list->topLevelItem(2));
        QAccessibleInterface* focused = f.Table()->focusChild();
        QCOMPARE(Text(focused), QString("gamma"));
        QCOMPARE(f.Table()->indexOfChild(focused), (2 + 1) * 2);
        QVERIFY(focused->state().focused);
        QVERIFY(focused->state().selected);
        QVERIFY(!f.Cells()->cellAt(0, 0)->state().focused);

        // With the focus elsewhere the current row is no longer focused.
        f.other->setFocus();
        QVERIFY(!focused->state().focused);
    }

    // The report list makes its selected row current when the focus comes in.
    void reportListFocusesTheSelectedRow() {
        Fixture f([](QWidget* p) {
            return Flat(new res::ReportList(p), QAbstractItemView::SingleSelection);
        });
        f.window.show();
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.other->setFocus();
        f.list->topLevelItem(1)->setSelected(true);
        QCOMPARE(f.Table()->focusChild(), nullptr);
        f.list->setFocus(Qt::TabFocusReason);
        QCOMPARE(Text(f.Table()->focusChild()), QString("beta"));
        QVERIFY(f.Table()->focusChild()->state().focused);
    }

    void selection_data() {
        QTest::addColumn<MakeList>("make");
        QTest::addColumn<QList<int>>("afterSelectingOneAndTwo");
        QTest::newRow("single") << MakeList([](QWidget* p) {
            return Flat(new res::ReportList(p), QAbstractItemView::SingleSelection);
        }) << QList<int>{2};
        QTest::newRow("extended") << MakeList([](QWidget* p) {
            return Flat(new CDropListCtrl(p), QAbstractItemView::ExtendedSelection);
        }) << QList<int>{1, 2};
    }
    void selection() {
        QFETCH(MakeList, make);
        QFETCH(QList<int>, afterSelectingOneAndTwo);
        Fixture f(make);
        QAccessibleTableInterface* cells = f.Cells();
        f.list->topLevelItem(0)->setSelected(true);
        QCOMPARE(cells->selectedRows(), QList<int>{0});
        QCOMPARE(cells->selectedRowCount(), 1);
        QVERIFY(cells->isRowSelected(0));
        QVERIFY(cells->cellAt(0, 1)->tableCellInterface()->isSelected());
        QCOMPARE(cells->selectedCellCount(), 2);

        // A screen reader's choice reaches the list as the user's would.
        f.list->clearSelection();
        QVERIFY(cells->selectRow(1));
        QVERIFY(cells->selectRow(2));
        QCOMPARE(cells->selectedRows(), afterSelectingOneAndTwo);
        QVERIFY(f.list->topLevelItem(2)->isSelected());
        QVERIFY(cells->unselectRow(2));
        QVERIFY(!f.list->topLevelItem(2)->isSelected());
        QVERIFY(!cells->selectRow(7));
        QVERIFY(!cells->selectColumn(0));
    }

    // A cell is its item's: rows added above, sorted or taken away do not
    // make it tell another item, and a removed item's cell is gone.
    void cellsFollowTheirItems() {
        Fixture f([](QWidget* p) {
            return Flat(new CDropListCtrl(p), QAbstractItemView::ExtendedSelection);
        });
        QAccessibleTableInterface* cells = f.Cells();
        QAccessibleInterface* beta = cells->cellAt(1, 0);
        QAccessibleInterface* gamma = cells->cellAt(2, 0);
        const QAccessible::Id gammaId = QAccessible::uniqueId(gamma);

        f.list->insertTopLevelItem(0, new QTreeWidgetItem(QStringList{"zeta", "4"}));
        QCOMPARE(Text(cells->cellAt(2, 0)), QString("beta"));
        QCOMPARE(cells->cellAt(2, 0), beta);
        QCOMPARE(beta->tableCellInterface()->rowIndex(), 2);
        QCOMPARE(Text(cells->cellAt(0, 0)), QString("zeta"));

        f.list->sortItems(0, Qt::DescendingOrder);  // zeta gamma beta alpha
        QCOMPARE(Text(cells->cellAt(1, 0)), QString("gamma"));
        QCOMPARE(cells->cellAt(1, 0), gamma);
        QCOMPARE(Text(cells->cellAt(2, 0)), QString("beta"));

        f.list->topLevelItem(1)->setText(0, "delta");
        QCOMPARE(Text(gamma), QString("delta"));

        delete f.list->takeTopLevelItem(1);
        QCOMPARE(cells->rowCount(), 3);
        QCOMPARE(Text(cells->cellAt(1, 0)), QString("beta"));
        QCOMPARE(QAccessible::accessibleInterface(gammaId), nullptr);
        for (int i = 0; i < f.Table()->childCount(); ++i)
            QCOMPARE(f.Table()->indexOfChild(f.Table()->child(i)), i);

        f.list->clear();
        QCOMPARE(cells->rowCount(), 0);
        QCOMPARE(cells->cellAt(0, 0), nullptr);
    }

    void hiddenHeaderHasNoHeaderCells() {
        Fixture f([](QWidget* p) {
            return Flat(new res::ReportList(p), QAbstractItemView::SingleSelection);
        });
        f.list->setHeaderHidden(true);
        QVERIFY(f.Cells()->cellAt(0, 0)->tableCellInterface()->columnHeaderCells().isEmpty());
        // Still counted among the children, as the tree view's events count them.
        QCOMPARE(f.Table()->indexOfChild(f.Cells()->cellAt(0, 0)), 2);
        QVERIFY(f.Table()->child(0)->state().invisible);
    }
};

QTEST_MAIN(TableAccessibleTest)
#include "res_table_accessible_test.moc"
