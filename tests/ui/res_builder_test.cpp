/*
 * Builds the real dialog templates into plain Qt widgets and checks the result through the
 * functions the rest of the program uses. Most tests follow one path: BuildDialog fills a window
 * from a template number, Control or ControlAs finds a widget by its number, and the widget's
 * geometry, text or spoken name is compared with the template or with a literal. The tests share
 * no state, since each builds its own windows on the stack. Tests that compare exact pixels need
 * the dialog font and skip without it; the others take their units from the window or use none.
 */
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "res/basic_controls.h"
#include "res/bitmaps.h"
#include "res/dialog_builder.h"
#include "res/strings.h"
#include "res/templates.h"

using namespace varnix::res;

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test: it fills the table for the slot of the same name without the suffix, which then runs once
// per row. The two must be renamed together, or the test loses its rows and its QFETCH calls fail.
class ResBuilderTest : public QObject {
    Q_OBJECT
  private slots:
    void convertsDialogUnitsEdgeByEdge_data();
    void convertsDialogUnitsEdgeByEdge();
    void msSansSerifGivesSixByThirteen();
    void placesEveryControlAtItsPixelRect_data();
    void placesEveryControlAtItsPixelRect();
    void knownRectWithKnownMetrics();
    void findsControlsByNumber();
    void keepsCreationOrder();
    void factoryReplacesControls();
    void hiddenAndDisabledStyles();
    void groupBoxesLetClicksThrough();
    void upDownTakesItsBuddy();
    void picturesTakeTheirBitmapSize();
    void windowTextOfEveryKind();
    void accessibleNames_data();
    void accessibleNames();
    void everyControlHasAnAccessibleName();
    void accessibleNameFollowsItsLabel();
    void aValueAndItsCaptionAreEachSpokenOnce();
    void aFocusableFieldTakesTabAndShowsIt();
    void pageTitleIsSpoken();
};

namespace {

// Asks Qt for the name a screen reader would get, rather than reading accessibleName(), so names
// worked out on demand count too. A null widget or one without an interface gives an empty string,
// which shows up as a failed comparison in the caller.
QString SpokenName(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// A window built and given its string-table texts, as when it opens.
void BuildWithTexts(int number, QWidget* window) {
    // The number must belong to a template, because the result of TemplateOf is used below without
    // a check.
    BuildDialog(number, window);
    for (const ControlDef& c : TemplateOf(window)->controls) {
        // A control with kNoId cannot be looked up (Control returns null for it), so its text
        // could not be delivered; a textString of 0 means there is none to load.
        if (c.textString && c.id != kNoId)
            SetTextFromStringTable(c.textString, Control(window, c.id));
    }
}

}  // namespace

// Each edge is scaled by itself: horizontal ones by baseX / 4, vertical ones by baseY / 8. Width
// and height are then the differences of the rounded edges, not rounded sizes. In the first row
// the left edge is 39 * 6 / 4 = 58.5, so 59, and the right edge is 77 * 6 / 4 = 115.5, so 116,
// which leaves a width of 57.
void ResBuilderTest::convertsDialogUnitsEdgeByEdge_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("baseX");
    QTest::addColumn<int>("baseY");
    QTest::addColumn<QRect>("pixels");
    // Browse... of the status window: halves round away from zero, per edge.
    QTest::newRow("6x13") << 39 << 25 << 38 << 11 << 6 << 13 << QRect(59, 41, 57, 18);
    // One base unit, 4 by 8 dialog units, is exactly baseX by baseY pixels, with no rounding
    // involved.
    QTest::newRow("origin") << 0 << 0 << 4 << 8 << 6 << 13 << QRect(0, 0, 6, 13);
    // Width 93 gives 139 or 140 pixels depending on where the control starts.
    QTest::newRow("job button 1") << 29 << 55 << 93 << 38 << 6 << 13 << QRect(44, 89, 139, 62);
    // Left is 22 * 6 / 4 = 33 and right is 115 * 6 / 4 = 172.5, rounded to 173, so the width is
    // 140. In the row above, the left edge 43.5 rounds up to 44 while the right edge is exactly
    // 183, which gives 139.
    QTest::newRow("job button 2") << 22 << 163 << 93 << 38 << 6 << 13 << QRect(33, 265, 140, 62);
    // Other units than 6 by 13 show that the base is really used: left 17.5 becomes 18, right 52.5
    // becomes 53, top 18.75 becomes 19 and bottom 56.25 becomes 56.
    QTest::newRow("7x15") << 10 << 10 << 20 << 20 << 7 << 15 << QRect(18, 19, 35, 37);
}

void ResBuilderTest::convertsDialogUnitsEdgeByEdge() {
    // QFETCH looks columns up by name and type at run time, so these variables must match the
    // addColumn calls exactly; the compiler does not notice a mismatch.
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, baseX);
    QFETCH(int, baseY);
    QFETCH(QRect, pixels);
    QCOMPARE(DialogRectToPixels({x, y, w, h}, {baseX, baseY}), pixels);
}

void ResBuilderTest::msSansSerifGivesSixByThirteen() {
    // The units are measured from the font, so another font in its place could give other numbers
    // without the code being wrong.
    if (!HaveDialogFont()) QSKIP("fonts-wine is not installed");
    const DialogUnits units = UnitsForFont(DialogFont("MS Sans Serif", 8));
    QCOMPARE(units.baseX, 6);
    QCOMPARE(units.baseY, 13);
}

// Makes one row per template, named by its number, so that a failure tells which dialog is
// misplaced and a new template is covered without a change here.
void ResBuilderTest::placesEveryControlAtItsPixelRect_data() {
    QTest::addColumn<int>("number");
    for (const DialogTemplate& t : AllTemplates()) {
        QTest::newRow(QByteArray::number(t.number).constData()) << t.number;
    }
}

void ResBuilderTest::placesEveryControlAtItsPixelRect() {
    QFETCH(int, number);
    const DialogTemplate* t = FindTemplate(number);
    QVERIFY(t);
    QWidget window;
    // This overload returns the units the window was laid out with. The expected rectangles are
    // computed from them, so the test holds with whatever font is installed and needs no skip.
    const DialogUnits units = BuildDialog(*t, &window);
    QCOMPARE(window.minimumSize(), DialogSizeToPixels(t->width, t->height, units));
    // Equal minimum and maximum sizes are what make the window fixed in size.
    QCOMPARE(window.maximumSize(), window.minimumSize());
    const std::vector<QWidget*> controls = ControlsInCreationOrder(&window);
    // A failed QCOMPARE leaves the function, so the indexing of t->controls in the loop below
    // stays in range.
    QCOMPARE(controls.size(), t->controls.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const ControlDef& c = t->controls[i];
        const QRect expected = DialogRectToPixels(c.rect, units);
        const QRect actual = controls[i]->geometry();
        switch (c.kind) {
            case ControlKind::Picture:
            case ControlKind::Icon:
            case ControlKind::ComboBox:
            case ControlKind::UpDown:
                // Sized by their picture, by one line, or by their buddy.
                QCOMPARE(actual.topLeft().y(), expected.topLeft().y());
                break;
            case ControlKind::StaticText:
                // Grown where its text needs more room, never shrunk.
                QVERIFY2(actual.contains(expected), qPrintable(QString::number(c.id)));
                break;
            default:
                if (c.kind == ControlKind::Edit && t->number == 141 &&
                    (c.id == 1005 || c.id == 1002)) {
                    // Template 141 has two edits that give up part of their width to an up-down
                    // control, so just their corner can be compared. upDownTakesItsBuddy checks
                    // how the width is divided.
                    QCOMPARE(actual.topLeft(), expected.topLeft());  // narrowed by its spin
                } else {
                    QCOMPARE(actual, expected);
                }
        }
    }
}

// Literal pixel values catch an error that the test above would miss, since that one takes its
// expected values from the same conversion functions as the builder. Control 1050 has the
// rectangle worked out in the "6x13" row.
void ResBuilderTest::knownRectWithKnownMetrics() {
    if (!HaveDialogFont()) QSKIP("fonts-wine is not installed");
    QDialog dialog;
    QVERIFY(BuildDialog(132, &dialog));
    QCOMPARE(dialog.size(), QSize(551, 475));
    QCOMPARE(Control(&dialog, 1050)->geometry(), QRect(59, 41, 57, 18));
    QCOMPARE(Control(&dialog, 2)->geometry(), QRect(276, 444, 75, 21));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Status of Current Server..."));
}

void ResBuilderTest::findsControlsByNumber() {
    QDialog dialog;
    QVERIFY(BuildDialog(132, &dialog));
    auto* filter = ControlAs<QComboBox>(&dialog, 1186);
    QVERIFY(filter);
    QVERIFY(filter->isEditable());
    auto* jobs = ControlAs<QTreeWidget>(&dialog, 1060);
    QVERIFY(jobs);
    QCOMPARE(jobs->selectionMode(), QAbstractItemView::SingleSelection);
    auto* close = ControlAs<QPushButton>(&dialog, 2);
    QVERIFY(close);
    QVERIFY(close->isDefault());
    QCOMPARE(close->text(), QStringLiteral("Close"));
    QVERIFY(ControlAs<QGroupBox>(&dialog, 1033));
    // The way back from a widget to its number, its definition and its template must agree with
    // the lookup by number.
    QCOMPARE(ControlId(filter), 1186);
    QCOMPARE(ControlDefOf(filter)->id, 1186);
    QCOMPARE(TemplateOf(&dialog)->number, 132);

    // A failed lookup gives null instead of an assertion: for an unknown number, for kNoId, for a
    // control of another type and for a null window. An unknown template number makes BuildDialog
    // return false.
    QCOMPARE(Control(&dialog, 4242), nullptr);
    QCOMPARE(Control(&dialog, kNoId), nullptr);
    QCOMPARE(ControlAs<QLineEdit>(&dialog, 1186), nullptr);  // wrong type
    QCOMPARE(Control(nullptr, 2), nullptr);
    QVERIFY(!BuildDialog(4242, &dialog));

    // A page's controls belong to the page, not to the window holding it.
    QWidget page(&dialog);
    // The page is a child widget of the dialog, yet looking up 1010 in the dialog must not descend
    // into it. Otherwise, numbers used both in a page and in its host could return the wrong
    // control.
    QVERIFY(BuildDialog(141, &page));
    QVERIFY(Control(&page, 1010));
    QCOMPARE(Control(&dialog, 1010), nullptr);
    QVERIFY(ControlAs<QLineEdit>(&page, 1010));
    QVERIFY(ControlAs<QPlainTextEdit>(&dialog, 1186) == nullptr);
}

void ResBuilderTest::keepsCreationOrder() {
    // Group boxes are stacked under the other controls; the creation order stays.
    QDialog dialog;
    // Qt keeps a widget's children in stacking order, so lowering a group box moves it in
    // children(). The creation order therefore has to come from somewhere else than that list.
    BuildDialog(132, &dialog);
    const DialogTemplate* t = FindTemplate(132);
    const std::vector<QWidget*> controls = ControlsInCreationOrder(&dialog);
    QCOMPARE(controls.size(), t->controls.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        QCOMPARE(ControlId(controls[i]), t->controls[i].id);
    }
    // Control 1033 is a group box, the kind that gets restacked, and it must still be second.
    QCOMPARE(ControlId(controls[1]), 1033);

    // A control made by hand comes after the template's.
    auto* extra = new QLabel(QStringLiteral("extra"));
    // Registering both appends the widget to the creation order and makes it findable by the
    // number given.
    RegisterControl(&dialog, extra, 5000);
    QCOMPARE(ControlsInCreationOrder(&dialog).back(), extra);
    QCOMPARE(Control(&dialog, 5000), extra);
}

void ResBuilderTest::factoryReplacesControls() {
    QWidget page;
    std::vector<int> asked;
    // The factory is asked about each control in the template. Returning null leaves the making of
    // that control to the builder; returning a widget replaces just the making, and the builder
    // still sets it up.
    BuildDialog(141, &page, [&](const ControlDef& c, QWidget* parent) -> QWidget* {
        asked.push_back(c.id);
        if (c.kind != ControlKind::OwnerDrawButton) return nullptr;
        auto* custom = new QLabel(parent);
        custom->setObjectName(QStringLiteral("custom"));
        return custom;
    });
    QCOMPARE(asked.size(), FindTemplate(141)->controls.size());
    for (int id : {1001, 1124, 1008}) {
        auto* custom = ControlAs<QLabel>(&page, id);
        QVERIFY(custom);
        // The name "custom" set in the factory does not survive: the builder renames the widget
        // after its number, here "ctl1001". Parent, rectangle and caption are applied in the same
        // way as for its own controls.
        QCOMPARE(custom->objectName(), QStringLiteral("ctl%1").arg(id));
        QCOMPARE(custom->parentWidget(), &page);
        QCOMPARE(custom->geometry(),
                 DialogRectToPixels(FindTemplate(141)->Find(id)->rect, UnitsOf(&page)));
    }
    QCOMPARE(ControlAs<QLabel>(&page, 1001)->text(), QStringLiteral("Go..."));
    QVERIFY(ControlAs<QLineEdit>(&page, 1010));  // the builder's own
}

void ResBuilderTest::hiddenAndDisabledStyles() {
    QDialog wizard;
    BuildDialog(102, &wizard);
    for (int id : {1191, 1120, 1194, 1113, 1159, 1193, 1192}) {
        // The wizard is never shown, so isVisible() would be false for all its controls.
        // isVisibleTo asks whether the control would appear once the wizard does, which separates
        // the hidden ones from those in the next loop.
        QVERIFY2(!Control(&wizard, id)->isVisibleTo(&wizard), qPrintable(QString::number(id)));
    }
    for (int id : {1028, 1031, 1147, 1103, 1153, 1190, 1107}) {
        QVERIFY2(Control(&wizard, id)->isVisibleTo(&wizard), qPrintable(QString::number(id)));
    }
    QVERIFY(wizard.windowFlags() & Qt::WindowMinimizeButtonHint);

    // Pages are made hidden and disabled; the host shows and enables them.
    QWidget page(&wizard);
    BuildDialog(139, &page);
    QVERIFY(!page.isVisibleTo(&wizard));
    QVERIFY(!page.isEnabled());
}

void ResBuilderTest::groupBoxesLetClicksThrough() {
    // "Data Image Options" is created after "Set Now" and the file-system list,
    // which lie inside it; they must still get the mouse.
    QDialog dialog;
    BuildDialog(129, &dialog);
    // The dialog must really be on screen, because childAt and the click below depend on the final
    // layout and visibility.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* setNow = ControlAs<QCheckBox>(&dialog, 1013);
    auto* fileSystem = ControlAs<QComboBox>(&dialog, 1012);
    QCOMPARE(dialog.childAt(setNow->geometry().center()), setNow);
    // childAt returns the innermost widget, which can be a part of the combo box, such as the line
    // edit of an editable one. Either the combo or something inside it is accepted.
    QVERIFY(fileSystem->isAncestorOf(dialog.childAt(fileSystem->geometry().center())) ||
            dialog.childAt(fileSystem->geometry().center()) == fileSystem);
    QTest::mouseClick(dialog.childAt(setNow->geometry().center()), Qt::LeftButton);
    QVERIFY(setNow->isChecked());
    // Plain labels let the mouse through; a notifying picture takes clicks.
    QDialog wizard;
    BuildDialog(102, &wizard);
    auto* logo = ControlAs<StaticControl>(&wizard, 1190);
    QVERIFY(logo);
    // QTest::mouseClick delivers the event straight to the widget it is given, without hit
    // testing. The attribute is checked separately, since the click alone would not show that a
    // real mouse reaches the picture.
    QVERIFY(!logo->testAttribute(Qt::WA_TransparentForMouseEvents));
    QSignalSpy clicked(logo, &StaticControl::clicked);
    QTest::mouseClick(logo, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(Control(&wizard, 1028)->testAttribute(Qt::WA_TransparentForMouseEvents));
}

void ResBuilderTest::upDownTakesItsBuddy() {
    QWidget page;
    BuildDialog(141, &page);
    // A disabled widget ignores keys and clicks, so the input sent below would have no effect.
    page.setEnabled(true);  // as the host does when it places the page
    auto* priority = ControlAs<QLineEdit>(&page, 1005);
    auto* spin = ControlAs<UpDownControl>(&page, 1006);
    QVERIFY(priority && spin);
    QCOMPARE(spin->Buddy(), priority);
    QCOMPARE(ControlAs<UpDownControl>(&page, 1003)->Buddy(), ControlAs<QLineEdit>(&page, 1002));
    // Inside the buddy's right edge, the buddy narrowed by the spin's width.
    const QRect original = DialogRectToPixels(FindTemplate(141)->Find(1005)->rect, UnitsOf(&page));
    QCOMPARE(spin->geometry().right(), original.right());
    // QRect::right() is the last pixel inside the rectangle, not the one after it, so edit and
    // spin touch without overlapping when the edit's right edge plus one is the spin's left edge.
    QCOMPARE(priority->geometry().right() + 1, spin->geometry().left());
    QCOMPARE(spin->height(), priority->height());

    spin->SetRange(0, 9);
    QCOMPARE(priority->text(), QStringLiteral("0"));  // a new range leaves the text alone
    spin->SetPos(4);
    QCOMPARE(priority->text(), QStringLiteral("4"));
    // The key goes to the edit, not to the spin: the up-down control has to act on the arrow keys
    // of its buddy.
    QTest::keyClick(priority, Qt::Key_Up);
    QCOMPARE(priority->text(), QStringLiteral("5"));
    QTest::keyClick(priority, Qt::Key_Down);
    QTest::keyClick(priority, Qt::Key_Down);
    QCOMPARE(priority->text(), QStringLiteral("3"));
    // A typed number is where the next step starts; the range holds.
    priority->setText(QStringLiteral("8"));
    // The last position set by stepping was 3. The result 9 rather than 4 shows that the step
    // starts from the text in the edit, and the next step stays at 9 because the value is held at
    // the limit and does not wrap to 0.
    spin->StepBy(1);
    QCOMPARE(priority->text(), QStringLiteral("9"));
    spin->StepBy(1);
    QCOMPARE(priority->text(), QStringLiteral("9"));
    // The lower half steps down and the upper half up; the points lie near the bottom and top
    // edges to stay clear of the boundary between them.
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(spin->width() / 2, spin->height() - 2));
    QCOMPARE(priority->text(), QStringLiteral("8"));
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(spin->width() / 2, 1));
    QCOMPARE(priority->text(), QStringLiteral("9"));
}

void ResBuilderTest::picturesTakeTheirBitmapSize() {
    QDialog wizard;
    BuildDialog(102, &wizard);
    // Pairs of control number and bitmap number. They do not run in parallel (1198 goes with 213
    // and 1197 with 214), so one cannot be computed from the other.
    const std::pair<int, int> pictures[] = {{1153, 210}, {1195, 211}, {1196, 212},
                                            {1198, 213}, {1197, 214}, {1190, 218}};
    for (auto [id, bitmap] : pictures) {
        QCOMPARE(Control(&wizard, id)->size(), BitmapSize(bitmap));
    }
    QWidget about;
    BuildDialog(100, &about);
    QCOMPARE(ControlsInCreationOrder(&about).front()->size(), QSize(32, 32));
}

void ResBuilderTest::windowTextOfEveryKind() {
    QDialog dialog;
    BuildDialog(129, &dialog);
    for (int id : {1020, 1011, 1066, 1065, 1023, 1017}) {
        QWidget* w = Control(&dialog, id);
        SetWindowText(w, QStringLiteral("text %1").arg(id));
        QCOMPARE(WindowText(w), QStringLiteral("text %1").arg(id));
    }
    // Setting and reading through the same pair of functions could hide a text stored in the wrong
    // property, so the widget's own accessor is checked as well.
    QCOMPARE(ControlAs<QGroupBox>(&dialog, 1066)->title(), QStringLiteral("text 1066"));
    SetWindowText(&dialog, QStringLiteral("caption"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("caption"));
    QWidget page;
    BuildDialog(140, &page);
    SetWindowText(Control(&page, 1004), QStringLiteral("two\nlines"));
    QCOMPARE(ControlAs<QPlainTextEdit>(&page, 1004)->toPlainText(), QStringLiteral("two\nlines"));
}

// Each row is a dialog, a control and the name expected for it. The rows cover the different
// sources of a name: a label before or after the control, a surrounding group box, a tooltip,
// drawn words and the control's own caption.
void ResBuilderTest::accessibleNames_data() {
    QTest::addColumn<int>("dialog");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    // The static text created just before a control names it.
    QTest::newRow("edit after its label") << 141 << 1010 << "Job Name:";
    QTest::newRow("spin edit") << 141 << 1005 << "Priority:";
    // Control 1006 is the up-down control whose buddy is 1005, so both rows expect the same label.
    QTest::newRow("spin arrows share their buddy's") << 141 << 1006 << "Priority:";
    QTest::newRow("second spin") << 141 << 1003 << "Copies:";
    QTest::newRow("multi-line edit")
        << 140 << 1004 << "Insert text to be printed with a standard template...";
    QTest::newRow("list") << 130 << 1063 << "Varnix Servers Available...";
    // Without such a label, the tooltip.
    QTest::newRow("list after a button")
        << 132 << 1060 << "Jobs that reside on the current server.";
    // A label listed just after its control names it; a group box around it too.
    QTest::newRow("combo whose label comes after it") << 129 << 1017 << "Burn Speed:";
    // The check box created before this combo is not taken for its label; the name comes from the
    // group box around it.
    QTest::newRow("combo after a check box") << 129 << 1012 << "File System";
    QTest::newRow("edit after a group box it is not in") << 129 << 1023 << "Volume Name:";
    QTest::newRow("combo in a group box") << 132 << 1186 << "Jobs";
    // Pictures speak their drawn words; one without a caption is not named by
    // the string of its number ("Burn Speed:").
    QTest::newRow("clickable picture") << 102 << 1190 << "Corvane";
    QTest::newRow("words under a job button") << 102 << 1153 << "Data Job";
    // Captions speak for themselves, even after a label.
    QTest::newRow("button after a label") << 140 << 1007 << "Open Surething";
    QTest::newRow("hover button") << 141 << 1001 << "Go...";
    QTest::newRow("check box") << 129 << 1016 << "Close Disc";
}

void ResBuilderTest::accessibleNames() {
    QFETCH(int, dialog);
    QFETCH(int, id);
    QFETCH(QString, name);
    QDialog window;
    // The string-table texts go in first, as a name may depend on a text set after the window is
    // built.
    BuildWithTexts(dialog, &window);
    QCOMPARE(SpokenName(Control(&window, id)), name);
}

void ResBuilderTest::everyControlHasAnAccessibleName() {
    for (const DialogTemplate& t : AllTemplates()) {
        QDialog window;
        BuildWithTexts(t.number, &window);
        for (const ControlDef& c : t.controls) {
            // Controls without a number cannot be looked up, and frames and group boxes take no
            // input. A static control is exempt too, unless it has the Notify style and so can be
            // clicked.
            if (c.id == kNoId || c.kind == ControlKind::Frame || c.kind == ControlKind::GroupBox)
                continue;
            if ((c.kind == ControlKind::StaticText || c.kind == ControlKind::Picture ||
                 c.kind == ControlKind::Icon) &&
                !(c.styles & style::Notify)) {
                continue;  // nothing to operate
            }
            // The message reads template/control, such as 132/1060, because one test function runs
            // through all the templates.
            QVERIFY2(!SpokenName(Control(&window, c.id)).isEmpty(),
                     qPrintable(QStringLiteral("%1/%2").arg(t.number).arg(c.id)));
        }
    }
}

void ResBuilderTest::accessibleNameFollowsItsLabel() {
    QWidget page;
    BuildWithTexts(139, &page);
    // The label is changed twice to show that the name follows its current text and is not fixed
    // when first set. The expected name is the loaded string without its mnemonic mark and with
    // runs of white space reduced to single spaces.
    SetTextFromStringTable(1137, Control(&page, 1111));
    QCOMPARE(SpokenName(Control(&page, 1062)), WithoutMnemonic(LoadString(1137)).simplified());
    SetTextFromStringTable(1138, Control(&page, 1111));
    QCOMPARE(SpokenName(Control(&page, 1062)), WithoutMnemonic(LoadString(1138)).simplified());
    // The image path edit, past the list, has the same label.
    QCOMPARE(SpokenName(Control(&page, 1109)), WithoutMnemonic(LoadString(1138)).simplified());
    // A button whose caption comes later speaks it, not its tip.
    SetWindowText(Control(&page, 1174), QStringLiteral("Up"));
    QCOMPARE(SpokenName(Control(&page, 1174)), QStringLiteral("Up"));
}

void ResBuilderTest::aValueAndItsCaptionAreEachSpokenOnce() {
    QWidget page;
    BuildWithTexts(139, &page);
    QWidget* caption = Control(&page, 1064);
    QWidget* value = Control(&page, 1061);
    // Linking comes before the value's text is set, so the name has to be brought up to date when
    // the text changes. The value then speaks just its own text, since the caption is read as a
    // control of its own.
    NameByLabel(caption, value);
    SetWindowText(value, QStringLiteral("0.28 MB"));
    QCOMPARE(SpokenName(value), QStringLiteral("0.28 MB"));
    QCOMPARE(SpokenName(caption), QStringLiteral("Size of Data:"));
    // In a group box the value carries the box's caption: the box is not read as a label.
    QDialog wizard;
    BuildWithTexts(102, &wizard);
    SetWindowText(Control(&wizard, 1147), QStringLiteral("Server"));
    NameByLabel(Control(&wizard, 1147), Control(&wizard, 1028));
    SetWindowText(Control(&wizard, 1028), QStringLiteral("\\\\SRV"));
    // The name is the box's caption, a space and the value. The escaped literal stands for two
    // backslashes followed by SRV.
    QCOMPARE(SpokenName(Control(&wizard, 1028)), QStringLiteral("Server \\\\SRV"));
}

// A value made focusable is a Tab stop (QLabel's selectable text alone gives it
// click focus only) and draws a focus frame, the text cursor being hardly seen.
void ResBuilderTest::aFocusableFieldTakesTabAndShowsIt() {
    QDialog window;
    // The button is created before the value, and Tab follows creation order by default, so one
    // Tab from the button must land on the value.
    auto* button = new QPushButton(QStringLiteral("Close"), &window);
    auto* value = new StaticControl(&window);
    value->setGeometry(0, 40, 120, 20);
    value->setText(QStringLiteral("0.28 MB"));
    MakeFocusableField(value);
    window.show();
    window.activateWindow();
    // Keyboard focus takes effect only in the active window, so the test waits for activation
    // before it moves the focus.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    // Taken while the button has the focus, to serve as the reference for the picture taken after
    // the Tab.
    const QImage unfocused = value->grab().toImage();
    QTest::keyClick(button, Qt::Key_Tab);
    QVERIFY(value->hasFocus());
    // A frame at its edge, not only the text cursor inside.
    const QImage focused = value->grab().toImage();
    const int middle = focused.height() / 2;
    bool framed = false;
    // Looks at the three leftmost columns at half height, where a frame's left side would pass. A
    // difference in one of them is enough, so the frame may be one pixel wide or slightly inset.
    for (int x = 0; x < 3; ++x) framed |= focused.pixel(x, middle) != unfocused.pixel(x, middle);
    QVERIFY(framed);
}

void ResBuilderTest::pageTitleIsSpoken() {
    QDialog host;
    QDialog page(&host);
    // With the Qt::Widget flag the dialog is embedded in its host instead of being a window of its
    // own. Its title must still be spoken, although no title bar shows it.
    page.setWindowFlags(Qt::Widget);
    BuildDialog(141, &page);
    SetWindowText(&page, QStringLiteral("Burn!"));
    QCOMPARE(SpokenName(&page), QStringLiteral("Burn!"));
    QDialog top;
    BuildDialog(129, &top);
    // No title is set here, so the spoken one comes from the template itself.
    QCOMPARE(SpokenName(&top), QStringLiteral("Advanced Job Options..."));
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because a class with Q_OBJECT declared in a .cpp file needs its generated code in the same
// translation unit.
QTEST_MAIN(ResBuilderTest)
#include "res_builder_test.moc"
