// The print page: the printer-file signature, the three print states and the
// moves between them, the merge-file question and the label designer.

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "helpers/modal_answer.h"
#include "helpers/scripted_ui.h"
#include "res/dialog_builder.h"
#include "wizard/print_page.h"

using namespace varnix;
using namespace varnix::testing;
using platform::Answer;

namespace {

const std::string kTessaro = "PRN file was not created for the Tessaro";
const std::string kMergeQuestion =
    "Did you set a merge file when you created your Surething (.std) file?";
const std::string kNotInstalled = "Surething is not installed";
const std::string kReminder =
    "You must SAVE your image and EXIT Surething before launching your job.";

// The buffer starts as size filler bytes and the head then overwrites its front: Bytes({0x1B,
// 0x07}, 32) gives those two bytes followed by thirty 'x'. The head must not be longer than size,
// as the loop does not check it.
QByteArray Bytes(std::initializer_list<int> head, int size) {
    QByteArray bytes(size, 'x');
    int i = 0;
    for (int b : head) bytes[i++] = static_cast<char>(b);
    return bytes;
}

}  // namespace

// Qt Test runs init() and cleanup() around every test function and every data row, so each row
// gets a new page, a new folder and an empty record of messages and dialogs. The tests act through
// typing, the scripted file dialogs and the page's own calls, then compare the job's fields with
// what the controls show.
class PrintPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // Declared before host_, so that if members are destroyed with a page still alive, the page
    // goes before the interface it was given a pointer to.
    std::unique_ptr<ScriptedUi> ui_;
    std::unique_ptr<QWidget> host_;
    // Owned by host_ through Qt's parent link, so it must not be deleted here and is valid only
    // between init() and cleanup().
    CPrintPage* page_ = nullptr;

    // Creates missing folders on the way and replaces a file that is already there. A failed open
    // or a short write gives an empty string instead of a path; the path is otherwise returned in
    // UTF-8.
    std::string Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_->filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
        return path.toStdString();
    }

    QString FileField() const { return res::WindowText(res::Control(page_, 1052)); }
    QString TextField() const { return res::WindowText(res::Control(page_, 1004)); }
    QPlainTextEdit* TextEdit() const {
        return res::ControlAs<QPlainTextEdit>(page_, CPrintPage::kLabelText);
    }

    // Typing, as the user does it.
    void Type(const QString& text) { QTest::keyClicks(TextEdit(), text); }
    // Backspace removes what stands before the cursor, so the loop ends only if the cursor is
    // behind the text. That holds straight after Type(), which leaves it there.
    void EraseText() {
        while (!TextEdit()->toPlainText().isEmpty()) QTest::keyClick(TextEdit(), Qt::Key_Backspace);
    }
    // The answer has to be queued before the call, because the page asks for its file inside
    // BrowsePrintFile(). A nullopt stands for a dialog that the user cancels.
    void Browse(std::optional<std::string> path) {
        ui_->QueueFile(std::move(path));
        page_->BrowsePrintFile();
    }

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        ui_ = std::make_unique<ScriptedUi>();
        host_ = std::make_unique<QWidget>();
        page_ = new CPrintPage(host_.get());
        page_->Create(host_.get());
        page_->SetUserInterface(ui_.get());
        // Qt widgets that are disabled ignore key events, so the page must be enabled before a
        // test types into it.
        page_->setEnabled(true);
        page_->show();
        host_->show();
    }
    void cleanup() {
        // Deleting the host deletes the page as its child, while ui_ still exists. Clearing page_
        // afterwards keeps it from pointing at the deleted page.
        host_.reset();
        page_ = nullptr;
    }

    // The rows pin down the rule: at least 32 bytes, first 1B, then either 07 with any third byte,
    // 05 with 1E, or 06 with 0E. The refused rows each miss by one thing, such as 06 paired with
    // the third byte that belongs to 05, or the right start in a file of 31 bytes.
    void printerFileSignature_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("printer");
        QTest::newRow("1B 07, anything after") << Bytes({0x1B, 0x07, 0x00}, 32) << true;
        QTest::newRow("1B 07, longer file") << Bytes({0x1B, 0x07}, 4096) << true;
        QTest::newRow("1B 05 1E") << Bytes({0x1B, 0x05, 0x1E}, 32) << true;
        QTest::newRow("1B 06 0E") << Bytes({0x1B, 0x06, 0x0E}, 32) << true;
        QTest::newRow("1B 05 1F") << Bytes({0x1B, 0x05, 0x1F}, 32) << false;
        QTest::newRow("1B 06 1E") << Bytes({0x1B, 0x06, 0x1E}, 32) << false;
        QTest::newRow("1B 08") << Bytes({0x1B, 0x08}, 32) << false;
        QTest::newRow("no escape first") << Bytes({0x1C, 0x07}, 32) << false;
        QTest::newRow("31 bytes only") << Bytes({0x1B, 0x07}, 31) << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void printerFileSignature() {
        QFETCH(QByteArray, content);
        QFETCH(bool, printer);
        QCOMPARE(IsPrinterFile(Write("label.prn", content)), printer);
    }

    // A missing file and a folder both count as no printer file; the caller gets a plain false in
    // either case.
    void printerFileThatCannotBeRead() {
        QVERIFY(!IsPrinterFile(dir_->filePath("missing.prn").toStdString()));
        QVERIFY(!IsPrinterFile(dir_->path().toStdString()));
    }

    // UseLabelText decides which of the two fields is filled, and the other is left empty even if
    // the job holds a value for it. The second OnPageShown() on the same page shows that the text
    // from the first round is also cleared.
    void pageShowsTheJobsPrintSource() {
        JobDescription& job = page_->Job();
        SetField(job.PrintLabel, "/labels/disc.std");
        SetField(job.LabelText, "Holiday 2026");
        job.UseLabelText = 1;
        job.PrintEnabled = 1;
        page_->OnPageShown();
        QCOMPARE(TextField(), QString("Holiday 2026"));
        QCOMPARE(FileField(), QString());

        job.UseLabelText = 0;
        page_->OnPageShown();
        QCOMPARE(FileField(), QString("/labels/disc.std"));  // the whole path
        QCOMPARE(TextField(), QString());
        // Text put there by the page is no typing: the job is unchanged.
        QCOMPARE(job.UseLabelText, 0);
        QCOMPARE(job.PrintEnabled, 1);
    }

    // Each case: what the user does, then the print part of the job and the fields.
    void printStates_data() {
        // The numbers select the case labels in printStates(), so a new row needs a case of the
        // same number. Without one, the row would be compared with a zeroed Expect.
        QTest::addColumn<int>("steps");  // index into the table below
        QTest::newRow("typed text prints it") << 0;
        QTest::newRow("text typed and erased prints nothing") << 1;
        QTest::newRow("chosen design file") << 2;
        QTest::newRow("picture taken without a test") << 3;
        QTest::newRow("printer file with its signature") << 4;
        QTest::newRow("printer file without it is refused") << 5;
        QTest::newRow("text, then a cancelled browse, switches off") << 6;
        QTest::newRow("... and leaving the page switches on again") << 7;
        QTest::newRow("file, then typed text") << 8;
        QTest::newRow("text longer than the field is cut") << 9;
        QTest::newRow("text in the server's code page") << 10;
        QTest::newRow("print file outside the code page is refused") << 11;
    }
    void printStates() {
        QFETCH(int, steps);
        const std::string std_ = Write("labels/label.std", "design");
        const std::string jpg = Write("labels/photo.jpg", "not even a picture");
        const std::string prn = Write("labels/good.prn", Bytes({0x1B, 0x07}, 40));
        // One byte short of the 32 that the signature check needs, though its first two bytes are
        // right.
        const std::string bad = Write("labels/bad.prn", Bytes({0x1B, 0x07}, 31));
        // These names are given as UTF-8 bytes: C3 A9 is an accented e, which the server's code
        // page can hold, and E6 97 A5 is a Japanese character, which it cannot.
        const std::string accented = Write("labels/caf\xc3\xa9.std", "design");
        const std::string japanese = Write("labels/\xe6\x97\xa5.std", "design");
        struct Expect {
            int useLabelText, printEnabled;
            std::string labelText, printLabel;
            QString fileField, textField;
        };
        JobDescription& job = page_->Job();
        // An old path in the job lets every case show whether the print file was replaced or left
        // alone.
        SetField(job.PrintLabel, "/old/label.std");
        page_->OnPageShown();
        Expect e{};
        switch (steps) {
            case 0:
                Type("Hello");
                e = {1, 1, "Hello", "/old/label.std", "", "Hello"};
                break;
            // Erasing the text keeps the text as the chosen source but turns printing off, since
            // there is nothing left to print.
            case 1:
                Type("Hi");
                EraseText();
                e = {1, 0, "", "/old/label.std", "", ""};
                break;
            // Choosing a file empties the text field on screen, yet the job keeps the "x" in
            // LabelText. UseLabelText at 0 is what makes the file count. The field shows a
            // shortened "..\\label.std", whereas OnPageShown() shows the whole path.
            case 2:
                Type("x");
                Browse(std_);
                e = {0, 1, "x", std_, "..\\label.std", ""};
                break;
            // The content is no image at all and the file is still accepted without a message, so
            // pictures are taken without looking inside them.
            case 3:
                Browse(jpg);
                e = {0, 1, "", jpg, "..\\photo.jpg", ""};
                break;
            case 4:
                Browse(prn);
                e = {0, 1, "", prn, "..\\good.prn", ""};
                break;
            // A refused file must leave the earlier choice whole: the typed text, both flags and
            // the old path stay as they were.
            case 5:
                Type("kept");
                Browse(bad);
                QCOMPARE(ui_->LastText(), kTessaro);
                QCOMPARE(ui_->Messages().back().caption, std::string("Error"));
                e = {1, 1, "kept", "/old/label.std", "", "kept"};
                break;
            // Cancelling turns PrintEnabled off but leaves the text in both the job and the field,
            // which is what lets the next case turn it on again.
            case 6:
                Type("Label");
                Browse(std::nullopt);
                e = {1, 0, "Label", "/old/label.std", "", "Label"};
                break;
            case 7:
                Type("Label");
                Browse(std::nullopt);
                // Leaving the page sets PrintEnabled back to 1, because text was typed and is
                // still the chosen source.
                page_->OnPageHidden();
                e = {1, 1, "Label", "/old/label.std", "", "Label"};
                break;
            // Typing takes over from a chosen file: the file field is emptied, while the path
            // stays in PrintLabel and is merely no longer selected.
            case 8:
                Browse(std_);
                Type("Over");
                e = {1, 1, "Over", std_, "", "Over"};
                break;
            // The job's field takes 255 characters, so 45 of the 300 are dropped there. The
            // control itself still shows all 300.
            case 9:
                Type(QString(300, QChar('w')));
                e = {1, 1, std::string(255, 'w'), "/old/label.std", "", QString(300, QChar('w'))};
                break;
            case 10: {
                // What the code page cannot hold prints as '?', as a Windows field makes it.
                const QString typed = QString::fromUtf8("Gr\u00f6\u00dfe \u20ac \u65e5\u672c");
                TextEdit()->insertPlainText(typed);  // keyClicks types Latin-1 only
                Browse(accented);
                e = {0,
                     1,
                     "Gr\xf6\xdf"
                     "e \x80 ??",
                     accented.substr(0, accented.size() - 6) + "\xe9.std",
                     QString::fromUtf8("..\\caf\u00e9.std"),
                     ""};
                break;
            }
            case 11:
                Type("kept");
                Browse(japanese);
                QVERIFY(ui_->LastText().find("holds characters that the server's code page") !=
                        std::string::npos);
                e = {1, 1, "kept", "/old/label.std", "", "kept"};
                break;
        }
        QCOMPARE(job.UseLabelText, e.useLabelText);
        QCOMPARE(job.PrintEnabled, e.printEnabled);
        QCOMPARE(GetField(job.LabelText), e.labelText);
        QCOMPARE(GetField(job.PrintLabel), e.printLabel);
        QCOMPARE(FileField(), e.fileField);
        QCOMPARE(TextField(), e.textField);
        // Cases 5 and 11 are the two refusals and have already checked their message; the others
        // must run without one.
        if (steps != 5 && steps != 11) QVERIFY(ui_->Messages().empty());
        // The print file dialog offers the label kinds first.
        for (const auto& asked : ui_->FileDialogs()) {
            QCOMPARE(asked.filter, std::string("Print Files (.std or .prn)|*.std;*.PRN|"
                                               "Image Files (.bmp or .jpg)|*.bmp;*.jpg|"));
        }
    }

    // The counterpart of step 7 above: leaving turns printing back on after typing, but here
    // nothing was typed, so a job with printing off must stay off.
    void leavingWithoutTypingKeepsPrintingOff() {
        JobDescription& job = page_->Job();
        job.UseLabelText = 1;
        job.PrintEnabled = 0;
        page_->OnPageShown();
        page_->OnPageHidden();
        QCOMPARE(job.PrintEnabled, 0);
        // A file chosen: leaving changes nothing.
        job.UseLabelText = 0;
        job.PrintEnabled = 1;
        page_->OnPageHidden();
        QCOMPARE(job.PrintEnabled, 1);
        QCOMPARE(job.UseLabelText, 0);
    }

    // The question depends on two things, the merge option and a design file. The capitals in
    // "label.STD" check that the extension is matched without regard to case. Only a yes followed
    // by a chosen file replaces the merge file.
    void mergeFileQuestion_data() {
        QTest::addColumn<QString>("design");
        QTest::addColumn<bool>("useMerge");
        QTest::addColumn<int>("answer");  // -1: no question expected
        QTest::addColumn<bool>("chooses");
        QTest::addColumn<bool>("mergeSet");
        QTest::newRow("merge off: no question") << "label.STD" << false << -1 << false << false;
        QTest::newRow("no: merge kept") << "label.std" << true << int(Answer::No) << false << false;
        QTest::newRow("yes, cancelled: kept")
            << "label.std" << true << int(Answer::Yes) << false << false;
        QTest::newRow("yes, chosen") << "label.STD" << true << int(Answer::Yes) << true << true;
        QTest::newRow("not a design file") << "label.prn" << true << -1 << false << false;
    }
    void mergeFileQuestion() {
        QFETCH(QString, design);
        QFETCH(bool, useMerge);
        QFETCH(int, answer);
        QFETCH(bool, chooses);
        QFETCH(bool, mergeSet);
        // The printer signature goes into every file so that the "label.prn" row is accepted and
        // gets as far as the merge decision.
        const std::string label = Write("labels/" + design, Bytes({0x1B, 0x07}, 32));
        const std::string merge = Write("labels/names.txt", "Anna\r\nBen\r\n");
        JobDescription& job = page_->Job();
        job.Options.UseMergeFile = useMerge ? 1 : 0;
        SetField(job.MergeFile, "/old/merge.txt");
        // The value -1 is no Answer, so it must not be cast and queued.
        if (answer >= 0) ui_->QueueAnswer(static_cast<Answer>(answer));
        ui_->QueueFile(label);
        // The second entry is for the merge file dialog, which opens only after a yes. In the
        // other rows it is left unused.
        ui_->QueueFile(chooses ? std::optional<std::string>(merge) : std::nullopt);
        page_->BrowsePrintFile();

        // The print file is taken whatever becomes of the merge question, even when the second
        // dialog is cancelled.
        QCOMPARE(GetField(job.PrintLabel), label);
        QCOMPARE(GetField(job.MergeFile), mergeSet ? merge : std::string("/old/merge.txt"));
        if (answer < 0) {
            QVERIFY(ui_->Messages().empty());
            QCOMPARE(ui_->FileDialogs().size(), size_t(1));
            return;
        }
        QCOMPARE(ui_->Messages().size(), size_t(1));
        QCOMPARE(ui_->Messages()[0].text, kMergeQuestion);
        QCOMPARE(ui_->Messages()[0].caption, std::string("Merge File?"));
        QCOMPARE(ui_->FileDialogs().size(), size_t(answer == int(Answer::Yes) ? 2 : 1));
        if (answer == int(Answer::Yes)) {
            QCOMPARE(ui_->FileDialogs()[1].filter, std::string("Text|*.txt|All|*.*|"));
            // The merge dialog starts from the design file just chosen, not from the old merge
            // path in the job.
            QCOMPARE(ui_->FileDialogs()[1].initialPath, label);
        }
    }

    // A path cut to fit the job would name another file: one longer than the
    // job holds is refused, naming the field, and the job keeps what it had.
    void pathLongerThanTheJobHolds_data() {
        QTest::addColumn<bool>("merge");
        QTest::addColumn<int>("length");
        QTest::newRow("print file, too long") << false << 260;
        QTest::newRow("print file, fits") << false << 259;
        QTest::newRow("merge file, too long") << true << 260;
        QTest::newRow("merge file, fits") << true << 259;
    }
    void pathLongerThanTheJobHolds() {
        QFETCH(bool, merge);
        QFETCH(int, length);
        const std::string folder = dir_->path().toStdString() + "/";
        // Pads the name with 'p' until the whole path has exactly the wanted length: a folder part
        // of 20 characters and ".std" with length 260 take 236 of them. Folder and ending together
        // must be shorter than length, or the unsigned subtraction wraps. These files are not
        // written; only their paths matter.
        auto named = [&](const std::string& end) {
            return folder + std::string(length - folder.size() - end.size(), 'p') + end;
        };
        const std::string label = merge ? Write("label.std", "design") : named(".std");
        const std::string mergeFile = named(".txt");
        JobDescription& job = page_->Job();
        job.Options.UseMergeFile = 1;
        SetField(job.PrintLabel, "/old/label.std");
        SetField(job.MergeFile, "/old/merge.txt");
        ui_->QueueAnswer(Answer::Yes);
        ui_->QueueFile(label);
        // When the print file is the one under test, the merge dialog is cancelled, so the old
        // merge path must survive.
        ui_->QueueFile(merge ? std::optional<std::string>(mergeFile) : std::nullopt);
        page_->BrowsePrintFile();

        const bool fits = length < 260;
        const std::string refused = merge ? mergeFile : label;
        QCOMPARE(GetField(job.PrintLabel), !merge && !fits ? "/old/label.std" : label);
        QCOMPARE(GetField(job.MergeFile), merge && fits ? mergeFile : "/old/merge.txt");
        const std::string message = "The path " + refused +
                                    " is too long: " + (merge ? "a merge" : "a print") +
                                    " file's path holds at most 259 characters; this one has 260.";
        const auto& messages = ui_->Messages();
        // Counting the exact text leaves room for the merge question, which may be among the
        // messages too.
        QCOMPARE(std::count_if(messages.begin(), messages.end(),
                               [&](const auto& m) { return m.text == message; }),
                 fits ? 0 : 1);
        if (!merge && !fits) QCOMPARE(FileField(), QString());
    }

    // Unset, empty and unstartable commands must all end in the same "not installed" message.
    void labelDesigner_data() {
        QTest::addColumn<QString>("command");  // "unset": no variable; @ stands for the folder
        QTest::addColumn<bool>("starts");
        QTest::newRow("none set") << "unset" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("cannot start") << "@/no-such-designer" << false;
        QTest::newRow("installed") << "@/designer --label" << true;
    }
    void labelDesigner() {
        QFETCH(QString, command);
        QFETCH(bool, starts);
        const QString out = dir_->filePath("started");
        // The script writes its arguments to a ".part" file and renames it when done, so the final
        // name appears only once the content is complete and the wait below cannot read half a
        // line.
        Write("designer",
              ("#!/bin/sh\necho \"$@\" > '" + out + ".part'; mv '" + out + ".part' '" + out + "'\n")
                  .toUtf8());
        QFile::setPermissions(dir_->filePath("designer"), QFile::ReadOwner | QFile::ExeOwner);
        const QByteArray old = qgetenv("VARNIX_LABEL_DESIGNER");
        if (command == "unset") {
            qunsetenv("VARNIX_LABEL_DESIGNER");
        } else {
            qputenv("VARNIX_LABEL_DESIGNER", command.replace("@", dir_->path()).toUtf8());
        }
        page_->LaunchLabelDesigner();
        // Restored before the first check, because a failing QCOMPARE returns from the function at
        // once and would leave the changed variable to later rows.
        qputenv("VARNIX_LABEL_DESIGNER", old);

        QCOMPARE(ui_->Messages().size(), size_t(1));
        QCOMPARE(ui_->Messages()[0].text, starts ? kReminder : kNotInstalled);
        QCOMPARE(ui_->Messages()[0].caption, std::string(starts ? "Reminder" : "Error"));
        if (starts) {
            // The designer runs as a process of its own, so its output may come some time after
            // LaunchLabelDesigner() has returned.
            QVERIFY(WaitUntil([&] { return QFile::exists(out); }));
            QFile file(out);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The shell's "$@" leaves out the program name. Getting just "--label" shows that the
            // command was split into a program and its argument.
            QCOMPARE(file.readAll(), QByteArray("--label\n"));
        } else {
            // A short wait gives a designer started by mistake the time to leave its mark before
            // its absence is checked.
            QTest::qWait(50);
            QVERIFY(!QFile::exists(out));
        }
    }
};

// Supplies main() with the Qt application object. The .moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(PrintPageTest)
#include "wizard_print_page_test.moc"
