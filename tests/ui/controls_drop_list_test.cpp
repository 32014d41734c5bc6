// The drop list: which dropped items its settings take, shortcuts, the rows it
// adds by itself, and the one message about refused items.

#include <sys/stat.h>
#include <unistd.h>

#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <fstream>

#include "controls/drop_list.h"
#include "helpers/scripted_ui.h"

using namespace varnix;

namespace {

// The temporary stream closes at the end of the statement, so the one-byte file is on disk before
// the caller's next step. An existing file of that name is cut back to this one byte.
void Touch(const QString& path) { std::ofstream(path.toStdString()) << "x"; }

// The text is written exactly as given, with no newline added, so a test can control line endings
// and whether the last line is terminated.
void WriteText(const QString& path, const std::string& text) {
    std::ofstream(path.toStdString()) << text;
}

// One call of the recording callback. The kind holds what the list passed in, compared with
// DROP_KIND_FILE or DROP_KIND_FOLDER.
struct Dropped {
    std::string path;
    int kind;
};

// The rows as "name/tag" texts, top to bottom.
QStringList Rows(const CDropListCtrl& list) {
    QStringList rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        rows << list.topLevelItem(i)->text(0) + "/" + list.topLevelItem(i)->text(1);
    return rows;
}

QTreeWidgetItem* Row(const QString& nameAndTag) {
    // split() returns at least one part, so parts[0] is valid for any input, while value(1) gives
    // an empty tag when there is no slash. A name in this notation cannot itself contain a slash.
    const QStringList parts = nameAndTag.split('/');
    return new QTreeWidgetItem(QStringList{parts[0], parts.value(1)});
}

}  // namespace

// Qt Test runs each private slot as a test, except init() and the slots ending in _data, which
// supply the rows for the slot of the same name without that ending.
class DropListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // Only joins the name to the directory. Nothing checks that it exists, so tests also use it to
    // name files that are missing on purpose.
    QString Path(const QString& name) const { return dir_->filePath(name); }

    // A list whose callback records what it gets.
    DropSettings Recording(std::vector<Dropped>& got, std::uint32_t flags) {
        DropSettings settings;
        // The callback flag goes in together with the callback, because SetDropSettings refuses
        // the flag alone. Callers pass just the kinds and checks they want.
        settings.flags = flags | DROP_USE_CALLBACK;
        // The vector is captured by reference, so it must outlive the list holding these settings.
        // The tests declare it before the list, which means it is destroyed after it.
        settings.callback = [&got](CDropListCtrl*, const std::string& path, int kind) {
            got.push_back({path, kind});
        };
        return settings;
    }

  private slots:
    // Runs before each test and again before each data row, so nothing written by one case is seen
    // by the next. Replacing the pointer removes the previous directory with its contents.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QDir(dir_->path()).mkdir("folder");
        // The three "song" names differ in where the extension sits: in upper case, followed by
        // another one, and absent.
        for (const char* name : {"song.WAV", "song.wav.txt", "song", "track.mp3", "doc.txt"}) {
            Touch(Path(name));
        }
        // A named pipe exists but is neither a regular file nor a folder, so it tells a test for
        // existence apart from a test for kind.
        QVERIFY(mkfifo(Path("pipe").toLocal8Bit().constData(), 0600) == 0);
    }

    void startsWithFilesAndFolders() {
        CDropListCtrl list;
        QCOMPARE(list.GetDropSettings().flags, DROP_FILES | DROP_FOLDERS);
        QCOMPARE(list.GetDropSettings().extensionCount, 0);
        QVERIFY(!list.GetDropSettings().callback);
    }

    void callbackFlagNeedsACallback() {
        CDropListCtrl list;
        DropSettings settings;
        settings.flags = DROP_FILES | DROP_USE_CALLBACK;
        QVERIFY(!list.SetDropSettings(settings));
        // Refused settings leave the earlier ones wholly in force: the flags are still the two
        // defaults, not the rejected combination.
        QCOMPARE(list.GetDropSettings().flags, DROP_FILES | DROP_FOLDERS);
        settings.callback = [](CDropListCtrl*, const std::string&, int) {};
        QVERIFY(list.SetDropSettings(settings));
        // Accepted settings replace the old ones and are not merged with them, so DROP_FOLDERS is
        // gone.
        QCOMPARE(list.GetDropSettings().flags, DROP_FILES | DROP_USE_CALLBACK);
    }

    void acceptance_data() {
        QTest::addColumn<uint>("flags");
        QTest::addColumn<int>("extensions");  // how many of ".wma", ".mp3", ".wav"
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");  // 0: refused
        const uint both = DROP_FILES | DROP_FOLDERS;
        const uint audio = both | DROP_CHECK_EXTENSION;
        QTest::newRow("file") << both << 0 << "doc.txt" << DROP_KIND_FILE;
        QTest::newRow("folder") << both << 0 << "folder" << DROP_KIND_FOLDER;
        // Test data must have exactly the type its column was declared with, hence the cast of a
        // single flag to uint.
        QTest::newRow("folder, folders off") << uint(DROP_FILES) << 0 << "folder" << 0;
        QTest::newRow("file, files off") << uint(DROP_FOLDERS) << 0 << "doc.txt" << 0;
        QTest::newRow("missing") << both << 0 << "gone.txt" << 0;
        QTest::newRow("pipe") << both << 0 << "pipe" << 0;
        QTest::newRow("extension in other case") << audio << 3 << "song.WAV" << DROP_KIND_FILE;
        QTest::newRow("listed extension") << audio << 3 << "track.mp3" << DROP_KIND_FILE;
        // Only the last extension counts: this name ends in ".txt", although ".wav" occurs inside
        // it.
        QTest::newRow("extension after another") << audio << 3 << "song.wav.txt" << 0;
        QTest::newRow("no extension") << audio << 3 << "song" << 0;
        // With a count of 2 only ".wma" and ".mp3" are looked at. ".wav" is stored at index 2,
        // just past them, so the file is refused.
        QTest::newRow("extension past the count") << audio << 2 << "song.WAV" << 0;
        // With the check on and a count of 0, files are refused; an empty list does not mean that
        // any extension will do.
        QTest::newRow("no extensions listed") << audio << 0 << "track.mp3" << 0;
        // The extension check applies to files alone, so a folder passes even when no extension is
        // listed.
        QTest::newRow("folder, no extensions listed") << audio << 0 << "folder" << DROP_KIND_FOLDER;
    }
    void acceptance() {
        QFETCH(uint, flags);
        QFETCH(int, extensions);
        QFETCH(QString, name);
        QFETCH(int, kind);
        CDropListCtrl list;
        DropSettings settings;
        settings.flags = flags;
        settings.extensions = {".wma", ".mp3", ".wav", "", ""};
        settings.extensionCount = extensions;
        QVERIFY(list.SetDropSettings(settings));
        int got = 0;
        // The kind is compared only for accepted items; what a refusal leaves in it is not part of
        // the expectation.
        QCOMPARE(list.IsAcceptable(Path(name).toStdString(), got), kind != 0);
        if (kind) QCOMPARE(got, kind);
    }

    void shortcuts_data() {
        QTest::addColumn<QString>("entry");  // the shortcut file's text; empty: a symbolic link
        QTest::addColumn<bool>("resolves");
        const QString target = "URL=file://%1\n";
        QTest::newRow("symbolic link resolves by itself") << QString() << false;
        QTest::newRow("link entry") << "[Desktop Entry]\nType=Link\nName=Doc\n" + target << true;
        QTest::newRow("link entry, localhost")
            << "[Desktop Entry]\nType=Link\nURL=file://localhost%1\n"
            << true;
        // Type and URL count only inside the "[Desktop Entry]" group. Here they follow "[Other]",
        // so the entry has no usable link.
        QTest::newRow("keys in another group")
            << "[Desktop Entry]\nName=Doc\n[Other]\nType=Link\n" + target << false;
        QTest::newRow("application entry")
            << "[Desktop Entry]\nType=Application\n" + target << false;
        QTest::newRow("web address")
            << "[Desktop Entry]\nType=Link\nURL=https://example.com/doc.txt\n"
            << false;
        QTest::newRow("another machine") << "[Desktop Entry]\nType=Link\nURL=file://server%1\n"
                                         << false;
        QTest::newRow("not an entry") << "just text\n" << false;
    }
    void shortcuts() {
        QFETCH(QString, entry);
        QFETCH(bool, resolves);
        const QString target = Path("doc.txt");
        QString shortcut = Path("doc.desktop");
        // The row without text stands for a symbolic link, which is made in the file system
        // instead of being written as an entry.
        if (entry.isEmpty()) {
            shortcut = Path("link-to-doc");
            QVERIFY(QFile::link(target, shortcut));
        } else {
            WriteText(shortcut, QString(entry).replace("%1", target).toStdString());
        }
        // ResolveShortcut reports a shortcut it cannot resolve with an empty string.
        QCOMPARE(QString::fromStdString(CDropListCtrl::ResolveShortcut(shortcut.toStdString())),
                 resolves ? target : QString());

        // Dropped: the target when it resolves, else the shortcut file itself.
        std::vector<Dropped> got;
        CDropListCtrl list;
        testing::ScriptedUi ui;
        list.SetUserInterface(&ui);
        QVERIFY(list.SetDropSettings(Recording(got, DROP_FILES)));
        list.DropPaths({shortcut});
        // A single path is taken within the DropPaths call itself, so the result can be checked
        // without turning the event loop.
        QCOMPARE(got.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(got[0].path), resolves ? target : shortcut);
        QVERIFY(ui.Messages().empty());
    }

    // Covers three variations at once: CRLF line ends, spaces around the equals sign, and an
    // encoded address in which "two words" is written "two%20words". The target is a folder, so
    // resolving is not limited to files.
    void shortcutAddressesAreDecoded() {
        QDir(dir_->path()).mkdir("two words");
        WriteText(Path("folder.desktop"),
                  "[Desktop Entry]\r\nType = Link\r\nURL=" +
                      QUrl::fromLocalFile(Path("two words")).toEncoded().toStdString() + "\r\n");
        QCOMPARE(QString::fromStdString(
                     CDropListCtrl::ResolveShortcut(Path("folder.desktop").toStdString())),
                 Path("two words"));
    }

    // An entry that resolves to a missing target is refused outright. The list does not fall back
    // to the shortcut file, as it does when the entry cannot be resolved at all.
    void shortcutToAMissingTargetIsRefused() {
        WriteText(Path("gone.desktop"),
                  "[Desktop Entry]\nType=Link\nURL=file://" + Path("gone.txt").toStdString());
        std::vector<Dropped> got;
        CDropListCtrl list;
        testing::ScriptedUi ui;
        list.SetUserInterface(&ui);
        QVERIFY(list.SetDropSettings(Recording(got, DROP_FILES | DROP_FOLDERS)));
        list.DropPaths({Path("gone.desktop")});
        QVERIFY(got.empty());
        QCOMPARE(ui.Messages().size(), std::size_t(1));
    }

    void mixedDropAddsTheValidAndWarnsOnce() {
        std::vector<Dropped> got;
        CDropListCtrl list;
        testing::ScriptedUi ui;
        list.SetUserInterface(&ui);
        DropSettings settings = Recording(got, DROP_FILES | DROP_FOLDERS | DROP_CHECK_EXTENSION);
        settings.extensions = {".wma", ".mp3", ".wav", "", ""};
        settings.extensionCount = 3;
        QVERIFY(list.SetDropSettings(settings));
        // Three of the five are refused, each for its own reason: "doc.txt" has an unlisted
        // extension, "gone.wav" has a listed one but does not exist, and the web address is no
        // local path. The folder is exempt from the extension check.
        list.DropPaths({Path("doc.txt"), Path("track.mp3"), Path("gone.wav"), Path("folder"),
                        "https://example.com/a.wav"});
        // A drop is taken in slices of the event loop's turns.
        QTRY_VERIFY(!list.DropsPending());
        // The accepted items reach the callback in the order they were dropped.
        QCOMPARE(got.size(), std::size_t(2));
        QCOMPARE(QString::fromStdString(got[0].path), Path("track.mp3"));
        QCOMPARE(got[0].kind, DROP_KIND_FILE);
        QCOMPARE(QString::fromStdString(got[1].path), Path("folder"));
        QCOMPARE(got[1].kind, DROP_KIND_FOLDER);
        QCOMPARE(ui.Messages().size(), std::size_t(1));
        QCOMPARE(ui.Messages()[0].text, std::string(CDropListCtrl::kRefusedText));
        QCOMPARE(ui.Messages()[0].caption, std::string("Warning"));
        QCOMPARE(ui.Messages()[0].buttons, platform::Buttons::Ok);

        // With the recorded messages cleared, a drop of one valid file must stay silent: refusals
        // from the previous drop do not carry over.
        ui.Clear();
        list.DropPaths({Path("track.mp3")});
        QVERIFY(ui.Messages().empty());
    }

    void defaultAddingSkipsDuplicates() {
        CDropListCtrl list;
        list.setColumnCount(1);
        testing::ScriptedUi ui;
        list.SetUserInterface(&ui);
        list.DropPaths({Path("doc.txt"), Path("track.mp3")});
        QTRY_VERIFY(!list.DropsPending());
        // Each new row goes on top.
        QCOMPARE(list.topLevelItemCount(), 2);
        QCOMPARE(list.topLevelItem(0)->text(0), Path("track.mp3"));
        QCOMPARE(list.topLevelItem(1)->text(0), Path("doc.txt"));
        // The comparison ignores case, so this path counts as a duplicate of "doc.txt" and gives
        // -1. A successful call returns the index of the new row.
        QCOMPARE(list.AddDroppedItem(Path("DOC.TXT").toStdString()), -1);
        QCOMPARE(list.topLevelItemCount(), 2);

        DropSettings settings;
        settings.flags = DROP_FILES | DROP_ALLOW_DUPLICATES;
        QVERIFY(list.SetDropSettings(settings));
        // With duplicates allowed the same path is added again, on top like the others, hence
        // index 0.
        QCOMPARE(list.AddDroppedItem(Path("doc.txt").toStdString()), 0);
        QCOMPARE(list.topLevelItemCount(), 3);
    }

    void sortedListPlacesRowsByName() {
        CDropListCtrl list;
        list.setColumnCount(1);
        list.SetSortOnInsert(true);
        for (const char* name : {"b", "D", "a", "c"}) {
            auto* row = new QTreeWidgetItem;
            row->setText(0, name);
            // Each row is asked for at the end, but sorting overrides the index: b; b D; a b D; a
            // b c D. A comparison by character code would put "D" first.
            list.InsertRow(row, list.topLevelItemCount());
        }
        QStringList names;
        for (int i = 0; i < list.topLevelItemCount(); ++i) names << list.topLevelItem(i)->text(0);
        QCOMPARE(names, QStringList({"a", "b", "c", "D"}));
    }

    // Rows inserted together land where inserting them one by one would put
    // them (each before the first row of a greater name, ignoring case), also
    // in a list whose rows were moved out of order.
    void insertRowsAsOneByOne_data() {
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<QStringList>("rows");  // "name/tag", top to bottom
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<int>("index");  // where an unsorted list is asked to put them
        QTest::newRow("into an empty list")
            << true << QStringList{} << QStringList{"c/1", "a/2", "B/3", "a/4"} << 0;
        QTest::newRow("among sorted rows, equal names after")
            << true << QStringList{"a/o", "c/o", "e/o"}
            << QStringList{"d/1", "A/2", "f/3", "b/4", "C/5", "0/6"} << 3;
        // Out-of-order rows rule out a binary search over the names as they stand. "b/1" belongs
        // before the first greater name, which is "c/o" at the very top, although an "a" and
        // another "b" come later.
        QTest::newRow("rows moved out of order")
            << true << QStringList{"c/o", "a/o", "b/o", "e/o", "d/o"}
            << QStringList{"b/1", "a/2", "d/3", "bb/4", "z/5", "c/6"} << 5;
        QTest::newRow("repeated names") << true << QStringList{"x/o", "x/p", "X/q"}
                                        << QStringList{"x/1", "w/2", "X/3", "y/4"} << 0;
        // Added rows take consecutive places from the index: "z/1" goes to 1 and "a/2" to 2,
        // giving c/o, z/1, a/2, a/o, b/o.
        QTest::newRow("unsorted list: at the index")
            << false << QStringList{"c/o", "a/o", "b/o"} << QStringList{"z/1", "a/2"} << 1;
    }
    void insertRowsAsOneByOne() {
        QFETCH(bool, sorted);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, added);
        QFETCH(int, index);
        QStringList expected = rows;
        // The reference model: it applies the placement rule to plain texts, one row at a time, so
        // each row sees those placed before it.
        const auto oneByOne = [&](const QStringList& more, int at) {
            for (const QString& row : more) {
                const QString name = row.section('/', 0, 0);
                qsizetype place = at++;
                if (sorted) {
                    // Looking for a strictly greater name puts a row after its equals. When there
                    // is none, the search ends at the end of the list and the row is appended.
                    place = std::find_if(expected.begin(), expected.end(),
                                         [&](const QString& other) {
                                             return QString::compare(other.section('/', 0, 0), name,
                                                                     Qt::CaseInsensitive) > 0;
                                         }) -
                            expected.begin();
                }
                // Clamping keeps the place within what QList::insert accepts, so an index past the
                // end appends.
                expected.insert(std::clamp<qsizetype>(place, 0, expected.size()), row);
            }
        };
        const auto together = [](CDropListCtrl& list, const QStringList& more, int at) {
            QList<QTreeWidgetItem*> items;
            for (const QString& row : more) items << Row(row);
            list.InsertRows(items, at);
        };
        CDropListCtrl list;
        list.setColumnCount(2);
        // The plain tree call adds at the end and bypasses InsertRow and InsertRows, so the
        // starting rows keep the given order even when it is not sorted.
        for (const QString& row : rows) list.addTopLevelItem(Row(row));
        list.SetSortOnInsert(sorted);
        oneByOne(added, index);
        together(list, added, index);
        QCOMPARE(Rows(list), expected);

        // Again in pairs: each insertion builds on what the last one left.
        for (qsizetype i = 0; i < added.size(); i += 2) {
            const QStringList pair = added.mid(i, 2);
            oneByOne(pair, index);
            together(list, pair, index);
        }
        QCOMPARE(Rows(list), expected);

        // A row renamed by someone else counts with its new name.
        if (list.topLevelItemCount() > 0) {
            // "~" is greater than any letter or digit, so the top row is now out of order. In a
            // sorted list "m/9" must land above it, at index 0, and "~/8" at the end; placement by
            // the old name could differ.
            list.topLevelItem(0)->setText(0, "~");
            expected[0] = "~/" + expected[0].section('/', 1);
        }
        oneByOne({"m/9", "~/8"}, index);
        together(list, {"m/9", "~/8"}, index);
        QCOMPARE(Rows(list), expected);
    }

    // The duplicate test follows rows changed, removed and added by others.
    void duplicateTestFollowsTheRows() {
        CDropListCtrl list;
        list.setColumnCount(1);
        QCOMPARE(list.AddDroppedItem("/x/a"), 0);
        QCOMPARE(list.AddDroppedItem("/X/A"), -1);
        // The rename frees "/x/a" and occupies "/x/b", so the next two calls expect the first to
        // be added and the second, in other case, to be refused.
        list.topLevelItem(0)->setText(0, "/x/b");
        QVERIFY(list.AddDroppedItem("/x/a") >= 0);
        QCOMPARE(list.AddDroppedItem("/x/B"), -1);
        // takeTopLevelItem hands ownership back to the caller, so the row has to be deleted here.
        delete list.takeTopLevelItem(
            list.indexOfTopLevelItem(list.findItems("/x/b", Qt::MatchExactly).value(0)));
        QVERIFY(list.AddDroppedItem("/x/b") >= 0);
        list.addTopLevelItem(new QTreeWidgetItem(QStringList{"/x/c"}));
        QCOMPARE(list.AddDroppedItem("/X/c"), -1);
        list.clear();
        QCOMPARE(list.AddDroppedItem("/x/c"), 0);
        QCOMPARE(list.topLevelItemCount(), 1);
    }

    // Thousands of dropped files are taken in slices, the event loop turning
    // between them; names differing only in case and paths dropped twice give
    // one row each, and the one message comes once the whole drop is in.
    void largeDropComesInSlices() {
        using namespace std::chrono_literals;
        QStringList paths;
        for (int i = 0; i < 1500; ++i) {
            const QString name = QStringLiteral("file%1").arg(i);
            // Both spellings are created as separate files, so the second one is skipped as a
            // duplicate and not refused as missing.
            Touch(Path(name));
            Touch(Path(name.toUpper()));
            paths << Path(name) << Path(name.toUpper());
        }
        // The total is 3002 paths: 1500 names in two spellings, one repeat, and one missing file
        // that causes the single message.
        paths << Path("file7") << Path("missing");
        CDropListCtrl list;
        list.setColumnCount(1);
        testing::ScriptedUi ui;
        list.SetUserInterface(&ui);
        list.SetSlice(0ms);  // one item a turn
        QSignalSpy slices(&list, &CDropListCtrl::dropSliceDone);
        list.DropPaths(paths);
        QVERIFY(list.DropsPending());
        // The first slice runs inside DropPaths, so one row is already there while the rest is
        // pending.
        QCOMPARE(list.topLevelItemCount(), 1);
        bool messageEarly = false;
        QTimer ticker;
        ticker.setInterval(0);
        // A timer with interval 0 fires on turns of the event loop, so it looks in between slices.
        // The flag stays set once a message has been seen while items were still pending.
        connect(&ticker, &QTimer::timeout, [&] {
            messageEarly = messageEarly || (list.DropsPending() && !ui.Messages().empty());
        });
        ticker.start();
        // One item a turn over 3002 paths may take longer than the default waiting time, so the
        // limit is raised to a minute.
        QTRY_VERIFY_WITH_TIMEOUT(!list.DropsPending(), 60000);
        QVERIFY(slices.size() > 1000);
        QVERIFY(!messageEarly);
        QCOMPARE(list.topLevelItemCount(), 1500);
        QSet<QString> names;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            names.insert(list.topLevelItem(i)->text(0).toLower());
        // As many distinct lower-case names as rows means that no two rows differ in case alone.
        QCOMPARE(names.size(), 1500);
        QCOMPARE(ui.Messages().size(), std::size_t(1));
        QCOMPARE(ui.Messages()[0].text, std::string(CDropListCtrl::kRefusedText));
    }

    void qtDropOfFileAddresses() {
        std::vector<Dropped> got;
        CDropListCtrl list;
        testing::ScriptedUi ui;
        list.SetUserInterface(&ui);
        QVERIFY(list.SetDropSettings(Recording(got, DROP_FILES | DROP_FOLDERS)));
        // The size makes sure that the point (10, 10) used by the events lies inside the list.
        list.resize(200, 200);

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(Path("doc.txt")), QUrl::fromLocalFile(Path("gone"))});
        const QPointF at(10, 10);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // A scroll area receives drag and drop events through its viewport, so the events go there
        // and not to the list itself.
        QCoreApplication::sendEvent(list.viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &drop);
        // The drop as a whole is accepted although one address names a missing file; that item is
        // refused later, with the message.
        QVERIFY(drop.isAccepted());
        // Taken in once the drop has ended.
        QTRY_COMPARE(got.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(got[0].path), Path("doc.txt"));
        QCOMPARE(ui.Messages().size(), std::size_t(1));

        // Data without addresses is turned away as soon as the drag enters, before any drop.
        QMimeData text;
        text.setText("not files");
        QDragEnterEvent refused(at.toPoint(), Qt::CopyAction, &text, Qt::LeftButton,
                                Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &refused);
        QVERIFY(!refused.isAccepted());
    }
};

// Supplies main() with an application object, which widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(DropListTest)
#include "controls_drop_list_test.moc"
