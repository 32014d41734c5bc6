// The keyboard in every window: the focus on the first control when a window or
// page appears, Tab in visual order, mnemonics that are there and unique, the
// list's menu from the keyboard, Enter and Escape.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "app/wizard_dlg.h"
#include "controls/hover_button.h"
#include "controls/splash_wnd.h"
#include "dialogs/about_dlg.h"
#include "dialogs/options_dlg.h"
#include "dialogs/server_list_dlg.h"
#include "dialogs/status_dlg.h"
#include "helpers/scripted_ui.h"
#include "helpers/test_clock.h"
#include "platform/profile.h"
#include "res/dialog_builder.h"
#include "res/strings.h"
#include "scripted_network.h"

using namespace varnix;
using namespace varnix::testing;

namespace {

// Checks keyboard use window by window, with one Screen value for each window or wizard page.
// init() builds fresh scripted services before every test row, and Open() creates the wanted
// window on them and waits until it is active, because focus and key presses depend on that. The
// tests then send keys and compare the focused control with a fixed id or with ReadingOrder(),
// which is worked out from the positions on screen. cleanup() destroys the windows while the
// services they use still exist.
enum class Screen { JobType, Files, Print, Submit, Status, Options, ServerList, About };

class TestWizard : public CWizardDlg {
  public:
    using CWizardDlg::CWizardDlg;

  protected:
    // Both overrides keep the wizard from opening further windows, which would take the focus from
    // the one under test; the search simply yields no server.
    std::optional<std::string> RunServerSearch() override { return std::nullopt; }
    void RunAboutBox() override {}
};

bool Focusable(QWidget* w, QWidget* window) {
    // isVisibleTo() asks about visibility relative to the window, so controls on a hidden page
    // drop out. The TabFocus bit leaves out controls that take focus by click alone.
    return (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && w->isEnabled();
}

// The window's focusable controls sorted as read, top row first, each row from
// the left: a control whose middle lies within the height of the row's first
// belongs to that row.
QList<QWidget*> ReadingOrder(QWidget* window) {
    struct Item {
        QWidget* w;
        QRect r;
    };
    QList<Item> items;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !Focusable(w, window)) continue;
        if (!res::ControlDefOf(w)) continue;  // parts of controls (a list's viewport)
        // Positions are mapped to the window, since controls may have different parents and their
        // own coordinates could not be compared.
        items.append({w, QRect(w->mapTo(window, QPoint(0, 0)), w->size())});
    }
    // Sorting by top edge first puts each row's highest control at its head, which the grouping
    // below takes as the measure of the row.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.r.top() != b.r.top() ? a.r.top() < b.r.top() : a.r.left() < b.r.left();
    });
    QList<QWidget*> order;
    for (qsizetype first = 0; first < items.size();) {
        // A row holds at least its first control, so the loop always advances. With a first
        // control at top 10 and height 20, the bottom is 29: a control at top 14 and height 24 has
        // its middle at 25 and joins the row, while one starting at 30 begins the next.
        qsizetype end = first + 1;
        while (end < items.size() && items[end].r.center().y() <= items[first].r.bottom()) ++end;
        QList<Item> row = items.mid(first, end - first);
        // Within a row the tops may differ by a few pixels, so the first sort does not give left
        // to right; this one does.
        std::stable_sort(row.begin(), row.end(),
                         [](const Item& a, const Item& b) { return a.r.left() < b.r.left(); });
        for (const Item& i : row) order << i.w;
        first = end;
    }
    return order;
}

QString Describe(QWidget* w) {
    // Lets failure texts and the Tab comparison cope with a moment when nothing has the focus.
    if (!w) return QStringLiteral("(none)");
    return QStringLiteral("%1 %2").arg(res::ControlId(w)).arg(res::WindowText(w));
}

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ScriptedUi> ui_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<ScriptedNetwork> network_;
    // Both service structs hold plain pointers to the objects above, so init() must fill them
    // again whenever it replaces those objects.
    WizardServices wizardServices_;
    DialogServices dialogServices_;
    // Declared after the services, so the windows are destroyed before them: members go in reverse
    // order. A null wizard_ also tells the tests that the screen is a dialog.
    std::unique_ptr<TestWizard> wizard_;
    std::unique_ptr<QDialog> dialog_;

    // The window showing that screen, active, as a user meets it.
    QWidget* Open(Screen screen) {
        QWidget* window = nullptr;
        switch (screen) {
            case Screen::JobType:
            case Screen::Files:
            case Screen::Print:
            case Screen::Submit: {
                wizard_ = std::make_unique<TestWizard>(wizardServices_);
                wizard_->show();
                window = wizard_.get();
                // The wizard has no direct way to a page here, so the pages are reached as a user
                // would, by clicking its buttons once it is shown.
                if (screen == Screen::Files) wizard_->Button(CWizardDlg::kDataButton)->click();
                if (screen == Screen::Print) wizard_->Button(CWizardDlg::kPrintOnlyButton)->click();
                if (screen == Screen::Submit) {
                    // The submit page comes after the print page, hence two clicks.
                    wizard_->Button(CWizardDlg::kPrintOnlyButton)->click();
                    wizard_->Button(CWizardDlg::kNextButton)->click();
                }
                break;
            }
            case Screen::Status: {
                auto dialog = std::make_unique<CStatusDlg>(dialogServices_);
                // The job is filled in before Create(), so that the dialog is built with its
                // server and folder already known.
                SetField(dialog->Job().Server, "\\\\SRV");
                SetField(dialog->Job().ShareFolder, "\\VarnixJobsNW\\");
                dialog->Create();
                dialog_ = std::move(dialog);
                break;
            }
            case Screen::Options: {
                auto dialog = std::make_unique<COptionsDlg>(dialogServices_);
                dialog->Job().JobType = Data;
                SetField(dialog->Job().Server, "\\\\SRV");
                dialog->Create();
                dialog_ = std::move(dialog);
                break;
            }
            case Screen::ServerList: {
                auto dialog = std::make_unique<CServerListDlg>(dialogServices_);
                dialog->Create();
                dialog_ = std::move(dialog);
                break;
            }
            case Screen::About:
                dialog_ = std::make_unique<CAboutDlg>();
                break;
        }
        // dialog_ is set for dialogs only. One left over from an earlier row would replace the
        // wizard here, which is why cleanup() resets it.
        if (dialog_) {
            dialog_->show();
            window = dialog_.get();
        }
        window->activateWindow();
        // Without an active window there is no focus widget to test, so callers get null and must
        // check it.
        if (!QTest::qWaitForWindowActive(window)) return nullptr;
        return window;
    }

    static void AddScreens() {
        QTest::addColumn<Screen>("screen");
        QTest::newRow("job type") << Screen::JobType;
        QTest::newRow("files page") << Screen::Files;
        QTest::newRow("print page") << Screen::Print;
        QTest::newRow("submit page") << Screen::Submit;
        QTest::newRow("status") << Screen::Status;
        QTest::newRow("options") << Screen::Options;
        QTest::newRow("server list") << Screen::ServerList;
        QTest::newRow("about") << Screen::About;
    }

  private slots:
    // Qt Test calls this before every test function and again for every data row, so no row sees
    // what another one changed.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        // Points the network root at the temporary directory, where the status file for SRV is
        // written below.
        qputenv("VARNIX_NETWORK_ROOT", dir_->filePath("network").toLocal8Bit());
        qputenv("VARNIX_COMPUTERNAME", "DESK7");
        ui_ = std::make_unique<ScriptedUi>();
        clock_ = std::make_unique<TestClock>();
        network_ = std::make_unique<ScriptedNetwork>();
        network_->machines = {"SRV"};
        network_->servers = {"SRV"};
        QVERIFY(WriteStatusFile(dir_->filePath("network"), "SRV", "Idle", 2048));
        const std::string settings = dir_->filePath("VarnixClient.ini").toStdString();
        platform::WriteProfileString("SHARED_FOLDER", "Computer", "\\\\SRV", settings);
        // Assigning an empty value first drops everything from the previous row, including
        // pointers to objects just replaced.
        wizardServices_ = {};
        wizardServices_.ui = ui_.get();
        wizardServices_.clock = clock_.get();
        wizardServices_.network = network_.get();
        wizardServices_.settingsPath = settings;
        wizardServices_.startThread = RunAtOnce();
        wizardServices_.computerName = [] { return std::optional<std::string>("DESK7"); };
        dialogServices_ = {};
        dialogServices_.ui = ui_.get();
        dialogServices_.clock = clock_.get();
        dialogServices_.network = network_.get();
        dialogServices_.settingsPath = settings;
        dialogServices_.startThread = RunAtOnce();
        EnableSplash(false);
    }

    void cleanup() {
        // Windows go first: the next init() frees the scripted objects that they still point to.
        dialog_.reset();
        wizard_.reset();
    }

    void focusStartsOnTheFirstControl_data() { AddScreens(); }
    void focusStartsOnTheFirstControl() {
        QFETCH(Screen, screen);
        QWidget* window = Open(screen);
        QVERIFY(window);
        const QList<QWidget*> order = ReadingOrder(window);
        QVERIFY(!order.isEmpty());
        // On the wizard the screen's first control, below the server and Get Status.
        QWidget* first = order.first();
        // A dialog has no wizard_, so its very first control is taken. On the wizard the two
        // controls above the page are passed over, and the first one after them is expected.
        for (QWidget* w : order) {
            const int id = res::ControlId(w);
            if (!wizard_ || (id != CWizardDlg::kGetStatus && id != CWizardDlg::kServerName)) {
                first = w;
                break;
            }
        }
        QVERIFY2(
            QApplication::focusWidget() == first,
            qPrintable(Describe(QApplication::focusWidget()) + " instead of " + Describe(first)));
    }

    void tabFollowsTheReadingOrder_data() { AddScreens(); }
    void tabFollowsTheReadingOrder() {
        QFETCH(Screen, screen);
        QWidget* window = Open(screen);
        QVERIFY(window);
        const QList<QWidget*> order = ReadingOrder(window);
        // Starts at the head of the order, not where the window put the focus, because on the
        // wizard those two differ.
        order.first()->setFocus(Qt::TabFocusReason);
        QStringList got{Describe(order.first())}, want;
        for (QWidget* w : order) want << Describe(w);
        // Five controls need four Tab presses; the step from the last back to the first is not
        // tested. Each key goes to whichever control has the focus by then, so a wrong turn shows
        // in all that follows.
        for (qsizetype i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            got << Describe(QApplication::focusWidget());
        }
        // Joined into one string, so that a failure prints both whole sequences and not just the
        // first difference.
        QCOMPARE(got.join(QLatin1String(", ")), want.join(QLatin1String(", ")));
    }

    void everyButtonAndLabelHasItsOwnMnemonic_data() { AddScreens(); }
    void everyButtonAndLabelHasItsOwnMnemonic() {
        QFETCH(Screen, screen);
        QWidget* window = Open(screen);
        QVERIFY(window);
        QMap<QKeySequence, QString> taken;
        // Records each key with its owner, so a clash can name both controls. A failed check
        // returns from this lambda only, and the loop goes on to the next widget.
        auto take = [&](const QKeySequence& key, QWidget* w) {
            QVERIFY2(!key.isEmpty(), qPrintable("no mnemonic: " + Describe(w)));
            QVERIFY2(!taken.contains(key), qPrintable(key.toString() + " of " + Describe(w) +
                                                      " and of " + taken.value(key)));
            taken.insert(key, Describe(w));
        };
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (w->isWindow() || !w->isVisibleTo(window)) continue;
            if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                if (button->focusPolicy() & Qt::TabFocus) take(button->shortcut(), w);
            } else if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy()) {
                // A label's mnemonic moves the focus to its buddy, so it counts only while the
                // buddy can be seen.
                if (label->buddy()->isVisibleTo(window))
                    take(QKeySequence::mnemonic(label->text()), w);
            }
        }
    }

    // Each row names a screen, the letter pressed with Alt and the id of the control that must
    // then have the focus.
    void mnemonicsReachTheirControls_data() {
        QTest::addColumn<Screen>("screen");
        QTest::addColumn<QChar>("letter");
        QTest::addColumn<int>("control");
        QTest::newRow("copies") << Screen::Submit << QChar('c') << 1002;
        QTest::newRow("priority") << Screen::Submit << QChar('i') << 1005;
        QTest::newRow("volume name") << Screen::Options << QChar('u') << 1023;
        QTest::newRow("burn speed") << Screen::Options << QChar('b') << 1017;
        QTest::newRow("servers") << Screen::ServerList << QChar('a') << 1063;
        QTest::newRow("label text") << Screen::Print << QChar('t') << 1004;
    }
    void mnemonicsReachTheirControls() {
        QFETCH(Screen, screen);
        QFETCH(QChar, letter);
        QFETCH(int, control);
        QWidget* window = Open(screen);
        QVERIFY(window);
        // The key is sent to the window and not to the focused control, so it has to find its
        // target as a shortcut.
        QTest::keyClick(window, letter.toLatin1(), Qt::AltModifier);
        QWidget* focus = QApplication::focusWidget();
        QCOMPARE(res::ControlId(focus), control);
    }

    void pictureButtonMnemonicClicks() {
        QWidget* window = Open(Screen::JobType);
        QVERIFY(window);
        QTest::keyClick(window, 'd', Qt::AltModifier);  // "Data Job"
        // Polled, because the page need not have changed yet when keyClick returns.
        QTRY_COMPARE(wizard_->CurrentPageId(), 139);
        QCOMPARE(res::ControlId(QApplication::focusWidget()), 1062);
    }

    void listMenuFromTheKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("shift f10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void listMenuFromTheKeyboard() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QWidget* window = Open(Screen::Files);
        QVERIFY(window);
        // Relies on the files page giving its list the focus at the start; the id check makes sure
        // of it before the key is sent.
        QWidget* list = QApplication::focusWidget();
        QCOMPARE(res::ControlId(list), 1062);
        QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The menu has to be still open after keyClick has returned, so it is looked for as the
        // active popup and then closed to leave no popup behind for the next row.
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        QApplication::activePopupWidget()->close();
    }

    void enterClicksTheFocusedPictureButton() {
        QWidget* window = Open(Screen::JobType);
        QVERIFY(window);
        // Enter acts on the focused control, so the test first makes sure that this is the data
        // button.
        QCOMPARE(res::ControlId(QApplication::focusWidget()), CWizardDlg::kDataButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(wizard_->CurrentPageId(), 139);
        // On a page Enter in an edit ends nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(wizard_->isVisible());
    }

    // Only the dialogs are listed; the wizard's screens have no row here.
    void escapeClosesADialog_data() {
        QTest::addColumn<Screen>("screen");
        QTest::newRow("status") << Screen::Status;
        QTest::newRow("options") << Screen::Options;
        QTest::newRow("server list") << Screen::ServerList;
        QTest::newRow("about") << Screen::About;
    }
    void escapeClosesADialog() {
        QFETCH(Screen, screen);
        QWidget* window = Open(screen);
        QVERIFY(window);
        // Sent to the focused control, not to the dialog: the key must get through from there,
        // even out of an edit or a list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!window->isVisible());
    }
};

QTEST_MAIN(KeyboardTest)
#include "app_keyboard_test.moc"
