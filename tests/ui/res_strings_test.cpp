/*
 * Checks that texts are found by number in the string table, that they land in the right place on
 * a window, and that the dialog templates name only entries that exist. Exact texts are compared
 * from data rows, while loops go over the whole table and all templates. A missing number is told
 * in two ways: LoadString returns an empty string and clears its flag, and a window is given a
 * visible error text.
 */
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "res/dialog_builder.h"
#include "res/strings.h"
#include "res/templates.h"

using namespace varnix::res;

class ResStringsTest : public QObject {
    Q_OBJECT
  private slots:
    void loadsTexts_data();
    void loadsTexts();
    void missingEntry();
    void setsWindowTexts();
    void everyStringATemplateNamesExists();
};

// The texts are compared character by character, so double blanks, the blanks around a line break,
// quotes and misspellings all count.
void ResStringsTest::loadsTexts_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("caption") << 1178 << QStringLiteral("Status of Current Server...");
    QTest::newRow("system menu item") << 101 << QStringLiteral("&About VarnixClient...");
    QTest::newRow("inner quotes") << 1046
                                  << QStringLiteral(
                                         "Aborts the job selected in the \"Recent Jobs\" "
                                         "list box, if the job is still active.");
    QTest::newRow("line break") << 1018
                                << QStringLiteral(
                                       "Data burned on the disc will be verified.  This "
                                       "option is \n only valid on Data and Image jobs.");
    QTest::newRow("two blanks kept") << 1019
                                     << QStringLiteral(
                                            "If set, discs will be rejected if they are "
                                            "not  blank.");
    QTest::newRow("hint") << 1128 << QStringLiteral("And click \"Burn\"!");
    QTest::newRow("low number") << 107 << QStringLiteral("Tracks:");
    QTest::newRow("tip of Close") << 2
                                  << QStringLiteral(
                                         "Closes the dialog without setting any options.");
    QTest::newRow("typo kept") << 1028
                               << QStringLiteral("Current server that all jobs wil be sent to.");
}

void ResStringsTest::loadsTexts() {
    QFETCH(int, number);
    QFETCH(QString, text);
    // Starts as the opposite of what is expected, so a flag that was never written fails the test.
    bool ok = false;
    QCOMPARE(LoadString(number, &ok), text);
    QVERIFY(ok);
    QLabel label;
    SetTextFromStringTable(number, &label);
    QCOMPARE(label.text(), text);
}

void ResStringsTest::missingEntry() {
    // Covers zero, a negative number, one beyond the table and gaps between entries: 1 is missing
    // although 2 exists.
    for (int number : {0, 1, 1141, 1181, 99999, -1}) {
        bool ok = true;
        QCOMPARE(LoadString(number, &ok), QString());
        QVERIFY(!ok);
        // The earlier text shows that a missing entry replaces what was there and does not leave
        // it standing.
        QLabel label(QStringLiteral("before"));
        SetTextFromStringTable(number, &label);
        QCOMPARE(label.text(), QStringLiteral("Error Loading String"));
    }
    SetTextFromStringTable(1178, nullptr);  // no window: nothing happens
    for (const StringEntry& e : StringTable()) {
        // Counts the decoded UTF-16 units and not the bytes: a letter stored as two bytes in UTF-8
        // counts once.
        QVERIFY(QString::fromUtf8(e.text).size() <= kMaxStringLength);
    }
}

void ResStringsTest::setsWindowTexts() {
    QDialog dialog;
    // The controls have to exist before they can be looked up by number below.
    BuildDialog(129, &dialog);
    // Where the text goes depends on the kind of window: the title of a dialog or a group box, the
    // caption of a button.
    SetTextFromStringTable(1177, &dialog);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Advanced Job Options..."));
    SetTextFromStringTable(1159, Control(&dialog, 1066));
    QCOMPARE(ControlAs<QGroupBox>(&dialog, 1066)->title(), QStringLiteral("Data Image Options"));
    SetTextFromStringTable(1166, Control(&dialog, 1020));
    // Compared without the mnemonic mark, so only the visible word counts.
    QCOMPARE(WithoutMnemonic(ControlAs<QPushButton>(&dialog, 1020)->text()), QStringLiteral("Set"));
    SetTextFromStringTable(4242, Control(&dialog, 1020));
    QCOMPARE(ControlAs<QPushButton>(&dialog, 1020)->text(), QStringLiteral("Error Loading String"));
}

void ResStringsTest::everyStringATemplateNamesExists() {
    // A window opening would otherwise show "Error Loading String".
    for (const DialogTemplate& t : AllTemplates()) {
        // Zero stands for no string number, so such a template is skipped and not reported as
        // missing; the same goes for the controls below.
        if (t.captionString) {
            bool ok = false;
            LoadString(t.captionString, &ok);
            QVERIFY2(ok, qPrintable(QStringLiteral("caption of %1").arg(t.number)));
        }
        for (const ControlDef& c : t.controls) {
            if (!c.textString) continue;
            bool ok = false;
            LoadString(c.textString, &ok);
            // Names the control first and then its template: control 1020 in template 129 would
            // read "1020 of 129".
            QVERIFY2(ok, qPrintable(QStringLiteral("%1 of %2").arg(c.id).arg(t.number)));
        }
    }
}

QTEST_MAIN(ResStringsTest)
#include "res_strings_test.moc"
