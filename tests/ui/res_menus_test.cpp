/*
 * Builds menus and accelerators from numbered resources and checks that each choice arrives as a
 * command number in a callback. The callbacks capture a local vector or counter by reference, and
 * the tests compare it with what was triggered or typed. Popup menus are driven through their
 * actions, accelerators through key clicks sent to edits, and the system menu both through its
 * action and through a context menu event sent to the window.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QtTest>

#include "res/dialog_builder.h"
#include "res/menus.h"
#include "res/strings.h"

using namespace varnix::res;

class ResMenusTest : public QObject {
    Q_OBJECT
  private slots:
    void filesPopupMenu();
    void acceleratorsComeBeforeTheFocusedEdit();
    void acceleratorsStayInTheirWindow();
    void systemMenuItem();
};

void ResMenusTest::filesPopupMenu() {
    QWidget page;
    std::vector<int> commands;
    // The menu is declared after the page and the vector, so it is deleted before them. A page
    // that owned it as a child would otherwise delete it first and leave the pointer to delete it
    // again.
    std::unique_ptr<QMenu> menu(
        BuildPopupMenu(136, 0, &page, [&](int command) { commands.push_back(command); }));
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("Edit"));
    const QList<QAction*> actions = menu->actions();
    const std::pair<int, const char*> expected[] = {{32777, "Add Files..."},
                                                    {32782, "Add Folder..."},
                                                    {32780, "Paste..  <Ctrl-V>"},
                                                    {32781, "Remove... <Del>"},
                                                    {32776, "Remove All..."}};
    // A failed QCOMPARE returns from the test, so the loop below never indexes past the end of a
    // shorter menu.
    QCOMPARE(actions.size(), qsizetype(std::size(expected)));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        QCOMPARE(actions[qsizetype(i)]->data().toInt(), expected[i].first);
        QCOMPARE(actions[qsizetype(i)]->text(), QString::fromUtf8(expected[i].second));
    }
    FindMenuCommand(menu.get(), 32780)->setEnabled(false);
    // Triggered against the menu's order, 32781 before 32777, so the vector shows the order of the
    // calls and not that of the entries.
    FindMenuCommand(menu.get(), 32781)->trigger();
    FindMenuCommand(menu.get(), 32777)->trigger();
    QCOMPARE(commands, (std::vector<int>{32781, 32777}));
    // A second lookup still sees the entry disabled, so the lookup hands out the menu's own
    // action.
    QVERIFY(!FindMenuCommand(menu.get(), 32780)->isEnabled());
    QCOMPARE(FindMenuCommand(menu.get(), 4242), nullptr);

    // The callback may be empty here, since no menu comes back that could call it.
    QCOMPARE(BuildPopupMenu(136, 1, &page, {}), nullptr);
    QCOMPARE(BuildPopupMenu(4242, 0, &page, {}), nullptr);
    QCOMPARE(FindMenu(4242), nullptr);
}

void ResMenusTest::acceleratorsComeBeforeTheFocusedEdit() {
    // The files page: with the focus in the image path edit, Ctrl+V and Delete
    // still go to the list's commands and leave the text alone.
    QDialog host;
    auto* page = new QWidget(&host);
    BuildDialog(139, page);
    page->setEnabled(true);
    page->show();
    std::vector<int> commands;
    QVERIFY(InstallAccelerators(137, page, [&](int command) { commands.push_back(command); }));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    // With text on the clipboard, a paste that got through to the edit would show as a change of
    // "abc".
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    auto* edit = ControlAs<QPlainTextEdit>(page, 1109);
    QVERIFY(edit);
    edit->setPlainText(QStringLiteral("abc"));
    edit->setFocus();
    // The cursor stands before "a", so a Delete reaching the edit would leave "bc"; at the end of
    // the text it would change nothing and prove nothing. textCursor() returns a copy, which has
    // to be set back to take effect.
    QTextCursor cursor = edit->textCursor();
    cursor.movePosition(QTextCursor::Start);
    edit->setTextCursor(cursor);

    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QCOMPARE(commands, (std::vector<int>{32780, 32781}));
    QCOMPARE(edit->toPlainText(), QStringLiteral("abc"));
    // Other keys reach the edit as usual.
    QTest::keyClick(edit, Qt::Key_X);
    QCOMPARE(edit->toPlainText(), QStringLiteral("xabc"));
    // Shift makes it another key combination than Ctrl+V, so the count stays at the two commands
    // from before.
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(commands.size(), std::size_t(2));
    QVERIFY(!InstallAccelerators(4242, page, {}));
}

void ResMenusTest::acceleratorsStayInTheirWindow() {
    QDialog host;
    auto* page = new QWidget(&host);
    page->resize(100, 100);
    auto* outside = new QLineEdit(&host);
    // Below the page, which is 100 high, so the two do not overlap.
    outside->move(0, 150);
    auto* inside = new QLineEdit(page);
    int commands = 0;
    InstallAccelerators(137, page, [&](int) { ++commands; });
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    outside->setText(QStringLiteral("ab"));
    outside->setFocus();
    // setText leaves the cursor at the end, where Delete has nothing to remove. From position 0 it
    // turns "ab" into "b", which shows that the key did its usual work.
    outside->setCursorPosition(0);
    QTest::keyClick(outside, Qt::Key_Delete);
    QCOMPARE(outside->text(), QStringLiteral("b"));
    QCOMPARE(commands, 0);
    // The key is sent straight to this edit, so it need not have the focus. Being a child of the
    // page is what makes the accelerator apply.
    QTest::keyClick(inside, Qt::Key_Delete);
    QCOMPARE(commands, 1);
    RemoveAccelerators(page);
    QTest::keyClick(inside, Qt::Key_Delete);
    QCOMPARE(commands, 1);
}

void ResMenusTest::systemMenuItem() {
    QDialog wizard;
    BuildDialog(102, &wizard);
    // Building the dialog alone gives it no system menu; one exists only after something has been
    // appended.
    QCOMPARE(SystemMenu(&wizard), nullptr);
    std::vector<int> commands;
    AppendSystemMenuSeparator(&wizard);
    AppendSystemMenuItem(&wizard, 16, LoadString(101),
                         [&](int command) { commands.push_back(command); });
    // The caller owns the returned menu and frees it here.
    std::unique_ptr<QMenu> menu(SystemMenu(&wizard));
    QVERIFY(menu);
    const QList<QAction*> actions = menu->actions();
    // The two appended entries follow at least one that was there already. The check also keeps
    // the index size() - 2 below valid.
    QVERIFY(actions.size() >= 3);
    QCOMPARE(actions.back()->text(), QStringLiteral("&About VarnixClient..."));
    QVERIFY(actions[actions.size() - 2]->isSeparator());
    actions.back()->trigger();
    QCOMPARE(commands, std::vector<int>{16});

    // A right click on the window's background opens it.
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            wizard.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&wizard, &event);
    // The popup may appear only after further events, so this keeps the event loop running until
    // it is there or the time is up.
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(popup);
    QCOMPARE(popup->actions().back()->text(), QStringLiteral("&About VarnixClient..."));
    // The first 16 came from the menu above, so this one makes it {16, 16}.
    popup->actions().back()->trigger();
    popup->close();
    QCOMPARE(commands, (std::vector<int>{16, 16}));
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here as well.
QTEST_MAIN(ResMenusTest)
#include "res_menus_test.moc"
