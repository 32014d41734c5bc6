// The files page: rows added every way, sizes measured off the window's thread,
// the capacity warning and its arming, Next, paste, the menu and keys, tracks.

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "controls/drop_list.h"
#include "helpers/scripted_ui.h"
#include "job/local_items.h"
#include "res/dialog_builder.h"
#include "res/tooltips.h"
#include "wizard/files_page.h"

using namespace varnix;

namespace {

// Both limits are inclusive: a total equal to the limit gives no warning, one byte more does. The
// tests also pin the values: kCd plus 1048576 bytes shows as 701.00 MB, and kDvd plus 1572864
// bytes must split into a high word of 1 and a low word of 1572864, so kDvd is 4294967296.
constexpr std::uint64_t kCd = CFilesPage::kCdLimit;
constexpr std::uint64_t kDvd = CFilesPage::kDvdLimit;

// A page on its own, as the wizard sets it up, showing a job of that type.
struct Fixture {
    // The order of these members matters. They are destroyed from the last to the first, so the
    // page goes before the interface and the button it was given, and the button goes before the
    // host that is its parent. A host destroyed first would try to delete child widgets that are
    // members here.
    QWidget host;
    QPushButton next{&host};
    testing::ScriptedUi ui;
    CFilesPage page;
    // The page is given the address of this list. OnPageShown makes the rows from it, and
    // SaveToJob writes into whatever list it is passed, which may be this one.
    Files files;

    // The controls exist only after Create. The job's type, DVD flag and file count have to be set
    // before OnPageShown, which lays out the page and fills the rows from them. The final wait
    // means that a test starts with no size still being measured.
    explicit Fixture(int type, bool dvd = false, Files shown = {}) : files(std::move(shown)) {
        page.Create(&host);
        page.setEnabled(true);
        page.SetNextButton(&next);
        page.SetUserInterface(&ui);
        page.SetFileList(&files);
        page.Job().JobType = type;
        page.Job().Options.DVD = dvd ? 1 : 0;
        page.Job().FileCount = static_cast<std::int32_t>(files.size());
        page.OnPageShown();
        page.WaitForSizes();
    }
    CDropListCtrl* list() { return page.List(); }
    QString Text(int id) { return res::WindowText(res::Control(&page, id)); }
    // Column 0 is the name shown, column 1 the size text, which is empty until the size is known,
    // and column 2 the whole path.
    QStringList Column(int column) {
        QStringList texts;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            texts << list()->topLevelItem(i)->text(column);
        return texts;
    }
    // Makes the row both the current one and the only one selected. OnRemove goes by the current
    // row, while the move buttons depend on the selection, so tests need the two to agree.
    void Select(int row) {
        list()->clearSelection();
        list()->setCurrentItem(list()->topLevelItem(row));
    }
    // Counts only the capacity warnings, by a phrase in their text, so messages about refused
    // files do not add to it. The messages are not cleared in between, so the number is a running
    // total for the fixture.
    std::size_t Warnings() {
        std::size_t n = 0;
        for (const auto& m : ui.Messages()) n += m.text.find("has exceeded") != std::string::npos;
        return n;
    }
    // Leaves the page and shows it again, as Next then Back do.
    void LeaveAndReturn() {
        // Clearing first means that whatever the list holds afterwards was written by SaveToJob.
        // OnPageShown then reads the same list, so a path that does not survive the trip through
        // the job shows up as a wrong row.
        files.clear();
        page.SaveToJob(files);
        page.OnPageShown();
        page.WaitForSizes();
    }
};

class Files_ : public QTemporaryDir {
  public:
    // A file of that many bytes that takes no room (sparse).
    QString Make(const QString& name, std::uint64_t bytes = 1) {
        // The name may contain folders, which are made as needed. Making a name a second time
        // empties the file and sets the new size.
        QString path = filePath(name);
        std::filesystem::create_directories(
            std::filesystem::path(path.toStdString()).parent_path());
        { std::ofstream(path.toStdString()); }
        // The stream above is closed at the end of its own block, so the length is set on a file
        // that is no longer open. Setting it writes no data, which is what makes files as large as
        // a DVD practical here.
        std::filesystem::resize_file(path.toStdString(), bytes);
        return path;
    }
    QString Folder(const QString& name) {
        QDir(path()).mkpath(name);
        return filePath(name);
    }
};

// Offers the paths in one of two forms. The gnome form is a single block of data, the word "copy"
// and then one encoded file address per line, with no ordinary URL list beside it, so a page that
// reads only URL lists would find nothing.
void SetClipboard(const QStringList& paths, bool gnome) {
    auto* data = new QMimeData;
    if (gnome) {
        QByteArray text = "copy";
        for (const QString& p : paths) text += "\n" + QUrl::fromLocalFile(p).toEncoded();
        data->setData("x-special/gnome-copied-files", text);
    } else {
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
    }
    // The clipboard takes ownership of the data, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(data);
}

std::string S(const QString& s) { return s.toStdString(); }

// Paths as the rows show them: by name ignoring case, equal names in the
// order they came.
QStringList SortedByName(QStringList paths) {
    // Only the last part of the path is compared, so "x/b" comes after "y/a" and "B" after "a".
    // The stable sort is what keeps equal names in the order they came.
    std::stable_sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        return QString::compare(QFileInfo(a).fileName(), QFileInfo(b).fileName(),
                                Qt::CaseInsensitive) < 0;
    });
    return paths;
}

// Keeps the paths in UTF-8. That matches the job's list only for plain ASCII names, since the job
// stores names in the server's code page.
Files ToFiles(const QStringList& paths) {
    Files files;
    for (const QString& path : paths) files.push_back(S(path));
    return files;
}

// Watches the page at every turn of the event loop while items are added.
struct TurnWatch {
    QTimer ticker;
    QSet<int> rowCounts;         // the row counter seen at each turn
    bool countersFollow = true;  // the counter and size texts matched the rows each turn

    // The callback keeps references to this object and to the fixture, so a watch has to be
    // declared after its fixture and is then destroyed before it. An interval of 0 makes the timer
    // fire whenever the event loop gets a turn.
    explicit TurnWatch(Fixture& f) {
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [this, &f] {
            rowCounts.insert(f.page.RowCounter());
            // Once false it stays false, so a single turn with a counter or size text that lags
            // behind the rows is enough to fail the test.
            countersFollow = countersFollow &&
                             f.Text(1190) == QString::number(f.list()->topLevelItemCount()) &&
                             f.page.RowCounter() == f.list()->topLevelItemCount() &&
                             f.Text(1061) == QString::fromStdString(FormatSize(f.page.TotalSize()));
        });
        ticker.start();
    }
};

}  // namespace

class FilesPageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Files_> dir_;

  private slots:
    // Runs before each test function and each data row, so every one starts with an empty folder.
    // Replacing the pointer deletes the previous folder with its files.
    void init() { dir_ = std::make_unique<Files_>(); }
    // The clipboard is shared by the whole application, and files left on it would be found by a
    // later test that expects none.
    void cleanup() { QApplication::clipboard()->clear(); }

    // Each step adds a file of that many bytes ("+n"), removes row i ("-i"),
    // removes all ("clear") or leaves and shows the page again ("reshow");
    // warnings: the count of warnings seen after each step.
    void warningArming_data() {
        // The columns are the limit in use, the steps and the running count of warnings. In a "-i"
        // step the number is a row index, not a size, so "-1" removes the second row.
        QTest::addColumn<bool>("dvd");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("warnings");
        const QString cd = QString::number(kCd);
        const QString dvd = QString::number(kDvd);
        QTest::newRow("the CD limit itself") << false << QStringList{"+" + cd} << QList<int>{0};
        QTest::newRow("one byte past the CD limit")
            << false << QStringList{"+" + cd, "+1", "+1"} << QList<int>{0, 1, 1};
        // Traced: the total reaches the limit (0 warnings), then limit + 1 warns. Removing row 1
        // brings it back to exactly the limit, which is not below it, so the next byte stays
        // silent. Removing row 0 leaves 1 byte and arms the warning again, and adding the large
        // file gives limit + 1 and the second warning. The last step is still above, so nothing
        // more is said.
        QTest::newRow("once until the total is below again")
            << false << QStringList{"+" + cd, "+1", "-1", "+1", "-0", "+" + cd, "+2"}
            << QList<int>{0, 1, 1, 1, 1, 2, 2};
        // The total goes limit, limit + 5, limit + 8, then back to limit + 5 when row 2 is
        // removed, and to limit + 6. It does not drop below the limit after the first warning, so
        // the count stays at 1.
        QTest::newRow("a removal that stays above does not arm")
            << false << QStringList{"+" + cd, "+5", "+3", "-2", "+1"} << QList<int>{0, 1, 1, 1, 1};
        QTest::newRow("remove all arms")
            << false << QStringList{"+" + cd, "+1", "clear", "+" + cd, "+1"}
            << QList<int>{0, 1, 1, 1, 2};
        // Showing the page measures the rows again from a total of nothing, so they pass the limit
        // a second time.
        QTest::newRow("showing again arms, and the rows warn again")
            << false << QStringList{"+" + cd, "+1", "reshow"} << QList<int>{0, 1, 2};
        QTest::newRow("DVD: past the CD limit is fine")
            << true << QStringList{"+" + cd, "+1"} << QList<int>{0, 0};
        QTest::newRow("DVD: the limit itself, then one more")
            << true << QStringList{"+" + dvd, "+1"} << QList<int>{0, 1};
    }
    // Runs the steps on a page while keeping its own list of sizes and their sum. After each step
    // the page's total must equal that sum, so a wrong warning can be told apart from a wrong
    // total.
    void warningArming() {
        QFETCH(bool, dvd);
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, warnings);
        Fixture f(Data, dvd);
        std::uint64_t expected = 0;
        std::vector<std::uint64_t> rows;
        for (int i = 0; i < steps.size(); ++i) {
            const QString step = steps[i];
            if (step.startsWith('+')) {
                const std::uint64_t bytes = step.mid(1).toULongLong();
                // Names in step order, so that the sorted rows keep that order.
                const QString path =
                    dir_->Make(QStringLiteral("f%1").arg(i, 2, 10, QChar('0')), bytes);
                f.page.AddDroppedFile(S(path), DROP_KIND_FILE);
                // The warning depends on the measured size, so the step is complete only once the
                // size has been taken in.
                f.page.WaitForSizes();
                rows.push_back(bytes);
                expected += bytes;
            } else if (step.startsWith('-')) {
                const int row = step.mid(1).toInt();
                f.Select(row);
                f.page.OnRemove();
                // The size has to be read from the list before the entry is erased in the next
                // line.
                expected -= rows[row];
                rows.erase(rows.begin() + row);
            } else if (step == "clear") {
                f.page.OnRemoveAll();
                rows.clear();
                expected = 0;
            } else if (step == "reshow") {
                f.LeaveAndReturn();
            }
            QCOMPARE(f.page.TotalSize(), expected);
            QCOMPARE(int(f.Warnings()), warnings[i]);
        }
        const std::string limit = dvd ? "DVD size limit (4.7 GB)." : "CD size limit (700 MB).";
        for (const auto& m : f.ui.Messages()) {
            QCOMPARE(m.caption, std::string("Warning"));
            QCOMPARE(m.buttons, platform::Buttons::Ok);
            QVERIFY2(m.text.starts_with("Your data size (") && m.text.ends_with(limit),
                     m.text.c_str());
        }
    }

    void warningShowsTheTotal() {
        Fixture f(Data);
        // 1048576 bytes above the limit is exactly one more unit of the display: 700 MB becomes
        // 701.00 MB, both in the message and on the page.
        f.page.AddDroppedFile(S(dir_->Make("big", kCd + 1048576)), DROP_KIND_FILE);
        f.page.WaitForSizes();
        QCOMPARE(f.ui.LastText(),
                 std::string("Your data size (701.00 MB) has exceeded the recommended CD size "
                             "limit (700 MB)."));
        QCOMPARE(f.Text(1061), QString("701.00 MB"));
    }

    void audioJobsWarnByBytesToo() {
        Fixture f(Audio);
        // The page is not shown here, so isVisible() would be false in any case. isVisibleTo asks
        // whether the control would appear if the page did. The warning comes from the total in
        // bytes, even though an audio job does not display it.
        QVERIFY(!res::Control(&f.page, 1061)->isVisibleTo(&f.page));
        f.page.AddDroppedFile(S(dir_->Make("long.wav", kCd + 1)), DROP_KIND_FILE);
        f.page.WaitForSizes();
        QCOMPARE(f.Warnings(), std::size_t(1));
    }

    // A chosen image replaces the one before it: after two choices the total is still the size of
    // one file. Unlike added rows, each choice past the limit warns again, with no drop below the
    // limit in between.
    void imageChoiceWarnsEveryTime() {
        Fixture f(Image);
        const QString image = dir_->Make("disc.iso", kCd + 1);
        f.ui.QueueFile(S(image));
        f.ui.QueueFile(S(image));
        f.page.OnBrowseImage();
        f.page.OnBrowseImage();
        QCOMPARE(f.Warnings(), std::size_t(2));
        QCOMPARE(f.page.TotalSize(), kCd + 1);
        QCOMPARE(f.ui.FileDialogs().back().filter,
                 std::string("Image Files (.gi or .iso)|*.iso;*.gi|"));
    }

    void rowAppearsAtOnceAndItsSizeFollows() {
        Fixture f(Data);
        const QString folder = dir_->Folder("tree/inner");
        dir_->Make("tree/inner/a", 1000);
        dir_->Make("tree/b", 48576);
        // The scripted interface answers the folder dialog from the same queue as the file
        // dialogs, so the answer must be queued before OnAddFolder asks.
        f.ui.QueueFile(S(dir_->filePath("tree")));
        f.page.OnAddFolder();
        // The row is there before the window's loop has taken any size in.
        QCOMPARE(f.Column(0), QStringList{dir_->filePath("tree")});
        // A folder chosen through the dialog shows its whole path in the name column too, so
        // columns 0 and 2 are equal here.
        QCOMPARE(f.Column(2), QStringList{dir_->filePath("tree")});
        QCOMPARE(f.Column(1), QStringList{QString()});
        QCOMPARE(f.page.TotalSize(), std::uint64_t(0));
        QCOMPARE(f.Text(1190), QString("1"));
        QVERIFY(f.next.isEnabled());
        QVERIFY(f.page.SizesPending());
        // Polling runs the event loop, which is when the measured size reaches the page. The
        // folder counts with everything below it: 1000 + 48576 = 49576 bytes, which is 0.047 MB
        // and shows as 0.04, cut off and not rounded.
        QTRY_COMPARE(f.page.TotalSize(), std::uint64_t(49576));
        QCOMPARE(f.Column(1), QStringList{"0.04 MB"});
        QCOMPARE(f.Text(1061), QString("0.04 MB"));
        QVERIFY(!f.page.SizesPending());
        QCOMPARE(f.list()->topLevelItem(0)->icon(0).isNull(), false);
    }

    // A path too long for its column keeps both ends in view, its column can
    // be widened, and the tip over it shows it whole.
    void longPathCanBeReadWhole() {
        const QString deep = dir_->Folder(
            "a folder with a rather long name/and another one below it/and a third for good "
            "measure/the files of the job");
        const QString path = dir_->Make(
            "a folder with a rather long name/and another one below it/and a third for good "
            "measure/the files of the job/final report.txt");
        Q_UNUSED(deep);
        // The path goes in through the job's list, so the row is already there when the page is
        // first shown.
        Fixture f(Data, false, {S(path)});
        f.host.resize(f.page.size());
        f.host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.host));
        CDropListCtrl* list = f.list();
        QCOMPARE(list->textElideMode(), Qt::ElideMiddle);
        QCOMPARE(list->header()->sectionResizeMode(2), QHeaderView::Interactive);
        const QRect cell = list->visualRect(list->model()->index(0, 2));
        // A precondition for the rest: if the path fitted its cell, nothing would be cut and the
        // tip would prove little.
        QVERIFY(list->fontMetrics().horizontalAdvance(path) > cell.width());
        // The cell's rectangle is in the coordinates of the list's viewport, while the tip lookup
        // expects those of the page.
        const QPoint at = list->viewport()->mapTo(&f.page, cell.center());
        QCOMPARE(res::ToolTipTextAt(&f.page, at).value_or("(none)"), path);
    }

    // The measurement may still be running when its row is removed. Its result then has no row to
    // belong to and must be dropped, or the total would show 5000 bytes for an empty list.
    void rowRemovedBeforeItsSizeCountsNothing() {
        Fixture f(Data);
        f.page.AddDroppedFile(S(dir_->Make("a", 5000)), DROP_KIND_FILE);
        f.Select(0);
        f.page.OnRemove();
        f.page.WaitForSizes();
        // Lets a result that is already queued for the window arrive before the total is checked.
        QCoreApplication::processEvents();
        QCOMPARE(f.page.TotalSize(), std::uint64_t(0));
        QCOMPARE(f.page.RowCounter(), 0);
    }

    void removeTakesOffWhatTheRowAdded() {
        Fixture f(Data);
        const QString path = dir_->Make("grows", 1000);
        f.page.AddDroppedFile(S(path), DROP_KIND_FILE);
        f.page.AddDroppedFile(S(dir_->Make("other", 10)), DROP_KIND_FILE);
        f.page.WaitForSizes();
        // The file grows after it was measured. Removing the row must subtract the 1000 bytes it
        // added, leaving 10. Subtracting the present 5000 from 1010 would wrap the unsigned total
        // around to a huge number.
        std::filesystem::resize_file(S(path), 5000);
        f.Select(0);
        f.page.OnRemove();
        QCOMPARE(f.page.TotalSize(), std::uint64_t(10));
        QCOMPARE(f.Column(2), QStringList{dir_->filePath("other")});
    }

    void removeTakesOnlyTheRowAtTheMark() {
        Fixture f(Data);
        for (const char* name : {"a", "b", "c"})
            f.page.AddDroppedFile(S(dir_->Make(name)), DROP_KIND_FILE);
        f.page.WaitForSizes();
        f.list()->selectAll();
        // NoUpdate moves the current row without touching the selection, so all three rows stay
        // selected while the mark is on "b". Only that row may go.
        f.list()->setCurrentItem(f.list()->topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
        f.page.OnRemove();
        QCOMPARE(f.Column(0), QStringList({"a", "c"}));
        QCOMPARE(f.Text(1190), QString("2"));
    }

    // Rows are not merged by path: each has its own size, and the total is 2 x 300 = 600.
    void sameFileTwiceCountsTwice() {
        Fixture f(Data);
        const QString path = dir_->Make("twice", 300);
        f.page.AddDroppedFile(S(path), DROP_KIND_FILE);
        f.page.AddDroppedFile(S(path), DROP_KIND_FILE);
        f.page.WaitForSizes();
        QCOMPARE(f.page.RowCounter(), 2);
        QCOMPARE(f.page.TotalSize(), std::uint64_t(600));
    }

    void nextWhenShown_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("withItem");
        QTest::addColumn<bool>("next");
        QTest::newRow("data, empty") << int(Data) << false << false;
        QTest::newRow("data with files") << int(Data) << true << true;
        QTest::newRow("audio, empty") << int(Audio) << false << false;
        QTest::newRow("audio with tracks") << int(Audio) << true << true;
        QTest::newRow("image, no path") << int(Image) << false << false;
        QTest::newRow("image with a path") << int(Image) << true << true;
    }
    void nextWhenShown() {
        QFETCH(int, type);
        QFETCH(bool, withItem);
        QFETCH(bool, next);
        const QString item = dir_->Make("item.wav", 2048);
        Fixture f(Data);
        // Starts the button in the opposite state, so the check passes only if OnPageShown really
        // set it.
        f.next.setEnabled(!next);
        f.files = withItem && type != Image ? Files{S(item)} : Files{};
        f.page.Job().JobType = type;
        f.page.Job().FileCount = static_cast<std::int32_t>(f.files.size());
        SetField(f.page.Job().ImageFile, withItem && type == Image ? S(item) : "");
        f.page.OnPageShown();
        // Checked before any wait for sizes: the button depends on there being a row or an image
        // path, not on a finished measurement.
        QCOMPARE(f.next.isEnabled(), next);
        if (type == Image && withItem) {
            // The image's size shows, but the job keeps none until Browse.
            QCOMPARE(f.Text(1061), QString("0.00 MB"));
            f.page.WaitForSizes();
            QCOMPARE(f.page.TotalSize(), std::uint64_t(0));
        }
    }

    void nextFollowsTheRows() {
        Fixture f(Data);
        QVERIFY(!f.next.isEnabled());
        f.page.AddDroppedFile(S(dir_->Make("a")), DROP_KIND_FILE);
        f.page.AddDroppedFile(S(dir_->Make("b")), DROP_KIND_FILE);
        QVERIFY(f.next.isEnabled());
        f.Select(0);
        // Removing one of two rows must leave the button enabled; only the last row going turns it
        // off.
        f.page.OnRemove();
        QVERIFY(f.next.isEnabled());
        f.Select(0);
        f.page.OnRemove();
        QVERIFY(!f.next.isEnabled());
        QCOMPARE(f.Text(1190), QString("0"));
    }

    void typedImagePathEnablesNextAndIsKept() {
        Fixture f(Image);
        QVERIFY(!f.next.isEnabled());
        res::SetWindowText(res::Control(&f.page, 1109), "/typed/disc.iso");
        QVERIFY(f.next.isEnabled());
        // A path of blanks counts as no path, although the field is not empty.
        res::SetWindowText(res::Control(&f.page, 1109), " ");
        QVERIFY(!f.next.isEnabled());
        res::SetWindowText(res::Control(&f.page, 1109), "/typed/disc.iso");
        f.page.SaveToJob(f.files);
        QCOMPARE(GetField(f.page.Job().ImageFile), std::string("/typed/disc.iso"));
        QVERIFY(f.files.empty());
        // The typed file does not have to exist to be kept. Its size is not measured here, so the
        // job's size stays 0.
        QCOMPARE(f.page.Job().DataSizeLow, 0u);
    }

    // A path cut to fit the job would name another file, which the copy would
    // then not find: one longer than the job holds is refused, said once, and
    // the image chosen before stays.
    void imagePathLongerThanTheJobHolds_data() {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<int>("length");
        // The job's field takes 259 characters, so 259 is the longest path accepted and 260 the
        // shortest refused.
        QTest::newRow("browsed, too long") << false << 260;
        QTest::newRow("browsed, fits") << false << 259;
        QTest::newRow("typed, too long") << true << 260;
        QTest::newRow("typed, fits") << true << 259;
    }
    void imagePathLongerThanTheJobHolds() {
        QFETCH(bool, typed);
        QFETCH(int, length);
        Fixture f(Image);
        const std::string before = S(dir_->Make("before.iso"));
        res::SetWindowText(res::Control(&f.page, 1109), QString::fromStdString(before));
        // Puts a valid image into the job first, so that a refusal can be seen to leave it
        // unchanged.
        QVERIFY(f.page.SaveToJob(f.files));
        const std::string folder = S(dir_->path()) + "/";
        // Pads the name so that the whole path has exactly the wanted length: a folder part of 20
        // characters gets 240 of them for 260. The temporary folder's path has to be shorter than
        // that length. The file itself is not created.
        const std::string path = folder + std::string(length - folder.size(), 'p');
        if (typed) {
            res::SetWindowText(res::Control(&f.page, 1109), QString::fromStdString(path));
        } else {
            f.ui.QueueFile(path);
            f.page.OnBrowseImage();
        }
        const bool fits = length < 260;
        // Only a typed path is taken when the page is left.
        QCOMPARE(f.page.SaveToJob(f.files), fits || !typed);
        QCOMPARE(GetField(f.page.Job().ImageFile), fits ? path : before);
        if (fits) {
            QVERIFY(f.ui.Messages().empty());
            return;
        }
        // Exactly one message in both cases. A browsed path is refused on choosing it, and leaving
        // the page afterwards must not complain again; a typed one is refused only on leaving.
        QCOMPARE(f.ui.Messages().size(), std::size_t(1));
        QCOMPARE(f.ui.Messages()[0].text,
                 "The path " + path +
                     " is too long: an image file's path holds at most 259 characters; this one "
                     "has 260.");
        QCOMPARE(f.ui.Messages()[0].caption, std::string("Error"));
        // A browsed path the job cannot take is not shown as chosen.
        if (!typed) QCOMPARE(S(f.Text(1109)), before);
    }

    void saveToJobTakesEverySize() {
        Fixture f(Data);
        f.page.AddDroppedFile(S(dir_->Make("big", kDvd + 3)), DROP_KIND_FILE);
        f.page.AddDroppedFile(S(dir_->Make("small", 1572861)), DROP_KIND_FILE);
        Files files;
        // SaveToJob must itself wait for the sizes still being measured, or the job would be
        // stored with too small a total.
        f.page.SaveToJob(files);  // without waiting first
        QCOMPARE(f.page.Job().FileCount, 2);
        // The sum, 4294967296 + 3 + 1572861, does not fit in 32 bits. The high word holds 1 and
        // the low word the remaining 1572864. A total kept in 32 bits would lose the first
        // 4294967296 bytes.
        QCOMPARE(f.page.Job().DataSizeHigh, 1u);
        QCOMPARE(f.page.Job().DataSizeLow, 1572864u);
        QCOMPARE(GetField(f.page.Job().DataSizeText), FormatSize(kDvd + 1572864));
        QCOMPARE(files, Files({S(dir_->filePath("big")), S(dir_->filePath("small"))}));
    }

    void paste_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("gnome");
        QTest::addColumn<QStringList>("names");  // from the clipboard, in order
        QTest::addColumn<QStringList>("rows");   // the rows' names, sorted
        QTest::addColumn<QList<int>>("icons");
        QTest::addColumn<bool>("warned");
        // "gone.txt" is deliberately not created by the test. A data job takes it all the same,
        // while an audio job leaves it out for its type.
        const QStringList all{"doc.txt", "folder", "song.mp3", "gone.txt"};
        // A data job tells folders from files, and nothing more.
        QTest::newRow("data: everything, no test")
            << int(Data) << false << all << QStringList{"doc.txt", "folder", "gone.txt", "song.mp3"}
            << QList<int>{0, 1, 0, 0} << false;
        QTest::newRow("data from a file manager's copy")
            << int(Data) << true << all << QStringList{"doc.txt", "folder", "gone.txt", "song.mp3"}
            << QList<int>{0, 1, 0, 0} << false;
        QTest::newRow("audio: sound files only, one warning")
            << int(Audio) << false << all << QStringList{"song.mp3"} << QList<int>{2} << true;
        QTest::newRow("audio: a folder is refused")
            << int(Audio) << true << QStringList{"folder"} << QStringList{} << QList<int>{} << true;
    }
    void paste() {
        QFETCH(int, type);
        QFETCH(bool, gnome);
        QFETCH(QStringList, names);
        QFETCH(QStringList, rows);
        QFETCH(QList<int>, icons);
        QFETCH(bool, warned);
        // The items must exist before the paste, because the page tells folders from files by
        // looking at the disk.
        dir_->Make("doc.txt");
        dir_->Folder("folder");
        dir_->Make("song.mp3");
        QStringList paths;
        for (const QString& name : names) paths << dir_->filePath(name);
        SetClipboard(paths, gnome);
        Fixture f(type);
        f.page.OnPaste();
        // Pasted items may arrive over several turns of the event loop, so rows and messages are
        // compared only when none is waiting.
        QTRY_VERIFY(!f.page.AddsPending());
        QCOMPARE(f.Column(0), rows);
        QList<int> got;
        for (int i = 0; i < rows.size(); ++i) got << f.page.RowIcon(i);
        // Icon 0 is a file, 1 a folder and 2 a sound file. On a data job "song.mp3" gets 0 like
        // other files.
        QCOMPARE(got, icons);
        QCOMPARE(f.ui.Messages().size(), std::size_t(warned ? 1 : 0));
        if (warned) {
            // The files left out are named, one a line.
            QStringList left;
            // Follows the order of the clipboard, not that of the rows, because the message lists
            // the refused paths as they came.
            for (const QString& name : names)
                if (!rows.contains(name)) left << dir_->filePath(name);
            QCOMPARE(f.ui.LastText(), ("The paste operation contained some invalid files, these "
                                       "files were not added:\n" +
                                       left.join('\n'))
                                          .toStdString());
        }
    }

    // Thousands of pasted items come in batches, the window's loop turning
    // between them with the counters following; at the end the rows, the
    // counters, the total and the job are exact: a path pasted twice gives two
    // rows, the addresses that are no files one warning.
    void manyPastedItemsComeInBatches() {
        using namespace std::chrono_literals;
        constexpr int kFiles = 4990;
        QStringList paths;
        std::uint64_t total = 0;
        for (int i = 0; i < kFiles; ++i) {
            // An order unlike the names', so that every batch goes among the rows.
            const int n = int(std::int64_t(i) * 7919 % kFiles);
            // 7919 and 4990 share no factor, so each number from 0 to 4989 comes up once, in a
            // scattered order: 0, 2929, 868 and so on. The sizes run from 1 to 7 bytes, so a row
            // given another row's size is likely to disturb the total.
            paths << dir_->Make(QStringLiteral("f%1").arg(n, 4, 10, QChar('0')), n % 7 + 1);
            total += n % 7 + 1;
        }
        QList<QUrl> urls;
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        for (qsizetype i = 0; i < 7; ++i) {
            // Repeats the paths at positions 0, 100, up to 600. They are added to the expected
            // rows and to the expected total a second time.
            urls << QUrl::fromLocalFile(paths[i * 100]);
            paths << paths[i * 100];
            total += QFileInfo(paths[i * 100]).size();
        }
        for (const char* address : {"https://example.com/a", "ftp://example.com/b", "smb://x/c"})
            urls << QUrl(address);
        // Builds the clipboard data directly because SetClipboard can only make addresses of local
        // files.
        auto* data = new QMimeData;
        data->setUrls(urls);
        QApplication::clipboard()->setMimeData(data);

        Fixture f(Data);
        f.page.SetSlice(0ms);  // one item a turn: as many turns as items
        f.page.OnPaste();
        QVERIFY(f.page.AddsPending());
        // OnPaste must return after a small part of the work. A page that added everything at once
        // would already have thousands of rows here.
        QVERIFY(f.page.RowCounter() < 100);
        TurnWatch watch(f);
        // Sizes are measured apart from the adding of rows, so both have to finish before the
        // totals are final.
        QTRY_VERIFY_WITH_TIMEOUT(!f.page.AddsPending() && !f.page.SizesPending(), 120000);
        // More than 1000 different row counts can only be seen if the event loop turned that often
        // during the adding, which is what keeps the window responsive.
        QVERIFY2(watch.rowCounts.size() > 1000,
                 qPrintable(QString::number(watch.rowCounts.size())));
        QVERIFY(watch.countersFollow);

        const QStringList rows = SortedByName(paths);
        QCOMPARE(f.Column(2), rows);
        QCOMPARE(f.page.RowCounter(), kFiles + 7);
        QCOMPARE(f.Text(1190), QString::number(kFiles + 7));
        QCOMPARE(f.page.TotalSize(), total);
        QCOMPARE(f.Text(1061), QString::fromStdString(FormatSize(total)));
        QCOMPARE(f.ui.Messages().size(), std::size_t(1));
        QCOMPARE(f.ui.LastText(),
                 std::string("The paste operation contained some invalid files, "
                             "these files were not added:\n"
                             "https://example.com/a\nftp://example.com/b\nsmb://x/c"));
        Files files;
        f.page.SaveToJob(files);
        QCOMPARE(files, ToFiles(rows));
        QCOMPARE(f.page.Job().FileCount, kFiles + 7);
        // The total is at most 7 bytes for each of 4997 rows, so it fits in the low word alone.
        QCOMPARE(f.page.Job().DataSizeLow, std::uint32_t(total));
    }

    // Leaving the page takes the items still waiting; Remove All takes them
    // away too, and none of them shows up later.
    void itemsStillWaitingWhenLeavingOrRemovingAll() {
        using namespace std::chrono_literals;
        QStringList paths;
        // Names run from w49 down to w00, the reverse of the row order, so the saved list is right
        // only if the waiting items are sorted in as well.
        for (int i = 0; i < 50; ++i)
            paths << dir_->Make(QStringLiteral("w%1").arg(49 - i, 2, 10, QChar('0')), 10);
        SetClipboard(paths, false);
        Fixture f(Data);
        f.page.SetSlice(0ms);
        f.page.OnPaste();
        QVERIFY(f.page.AddsPending());
        Files files;
        // Has to take in the waiting items and wait for their sizes before it fills the job: 50
        // files of 10 bytes give 500.
        f.page.SaveToJob(files);
        QCOMPARE(files, ToFiles(SortedByName(paths)));
        QCOMPARE(f.page.Job().FileCount, 50);
        QCOMPARE(f.page.Job().DataSizeLow, 500u);
        QVERIFY(!f.page.AddsPending());

        // Pastes the same clipboard again onto the 50 rows already there, so Remove All has both
        // finished rows and waiting items to clear.
        f.page.OnPaste();
        QVERIFY(f.page.AddsPending());
        f.page.OnRemoveAll();
        QVERIFY(!f.page.AddsPending());
        // 200 turns are far more than 50 items need at one a turn, so an item that had survived
        // would have appeared by now.
        for (int i = 0; i < 200; ++i) QCoreApplication::processEvents();
        QCOMPARE(f.list()->topLevelItemCount(), 0);
        QCOMPARE(f.page.RowCounter(), 0);
        QCOMPARE(f.page.TotalSize(), std::uint64_t(0));
        QCOMPARE(f.Text(1190), QString("0"));
        QVERIFY(!f.next.isEnabled());
        QVERIFY(f.ui.Messages().empty());
    }

    // A large drop comes in batches too, with its one message once it is all in.
    void manyDroppedItemsComeInBatches() {
        using namespace std::chrono_literals;
        QStringList paths;
        for (int i = 0; i < 300; ++i)
            paths << dir_->Make(QStringLiteral("d%1.wav").arg(299 - i, 3, 10, QChar('0')), 2);
        Fixture f(Audio);
        f.page.SetSlice(0ms);
        // The list and the page each have a slice of their own for a drop, so both are set to the
        // smallest.
        f.list()->SetSlice(0ms);
        // "notes.txt" goes into the drop but not into paths, so the rows compared below must come
        // out without it.
        f.list()->DropPaths(paths + QStringList{dir_->Make("notes.txt")});
        QVERIFY(f.page.AddsPending());
        QVERIFY(f.page.RowCounter() < 10);
        TurnWatch watch(f);
        QTRY_VERIFY_WITH_TIMEOUT(!f.page.AddsPending() && !f.page.SizesPending(), 60000);
        QVERIFY(watch.rowCounts.size() > 100);
        QVERIFY(watch.countersFollow);
        QCOMPARE(f.Column(2), SortedByName(paths));
        QCOMPARE(f.page.TotalSize(), std::uint64_t(600));
        QCOMPARE(f.ui.Messages().size(), std::size_t(1));
        QCOMPARE(f.ui.LastText(), std::string(CDropListCtrl::kRefusedText));
    }

    void pasteWithoutFilesDoesNothing() {
        QApplication::clipboard()->setText("just text");
        Fixture f(Data);
        f.page.OnPaste();
        QCOMPARE(f.page.RowCounter(), 0);
        QVERIFY(f.ui.Messages().empty());
    }

    void menuEnabling_data() {
        QTest::addColumn<bool>("rows");
        QTest::addColumn<bool>("clipboardFiles");
        QTest::newRow("empty list, no files") << false << false;
        QTest::newRow("rows, no files") << true << false;
        QTest::newRow("empty list, files") << false << true;
        QTest::newRow("rows and files") << true << true;
    }
    void menuEnabling() {
        QFETCH(bool, rows);
        QFETCH(bool, clipboardFiles);
        if (clipboardFiles) {
            // The two entries that add items stay enabled in all four cases. One other entry
            // follows the clipboard, and the remaining two follow the rows, which is why the data
            // covers each combination.
            SetClipboard({dir_->Make("copied")}, false);
        } else {
            QApplication::clipboard()->setText("text");
        }
        Fixture f(Data);
        if (rows) f.page.AddDroppedFile(S(dir_->Make("row")), DROP_KIND_FILE);
        // Built without a parent, so the menu belongs to the caller and the pointer deletes it.
        std::unique_ptr<QMenu> menu(f.page.BuildEditMenu(nullptr));
        QVERIFY(menu);
        QList<int> commands;
        QMap<int, bool> enabled;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            commands << action->data().toInt();
            enabled[action->data().toInt()] = action->isEnabled();
        }
        // Compares the order of the commands too, with the separators left out.
        QCOMPARE(commands, QList<int>({32777, 32782, 32780, 32781, 32776}));
        QVERIFY(enabled[32777] && enabled[32782]);
        QCOMPARE(enabled[32780], clipboardFiles);
        QCOMPARE(enabled[32781], rows);
        QCOMPARE(enabled[32776], rows);
    }

    void menuCommandsReachTheHandlers() {
        Fixture f(Data);
        f.ui.QueueFile(S(dir_->Folder("chosen")));
        std::unique_ptr<QMenu> menu(f.page.BuildEditMenu(nullptr));
        for (QAction* action : menu->actions()) {
            // The queued answer can be used only if triggering the entry really reaches the
            // handler that asks for a folder.
            if (action->data().toInt() == 32782) action->trigger();
        }
        QCOMPARE(f.Column(0), QStringList{dir_->filePath("chosen")});
        QCOMPARE(f.ui.FileDialogs().back().titleOrName, std::string("Choose a folder"));
    }

    void keysReachTheListFromAnyControl() {
        const QString copied = dir_->Make("copied");
        SetClipboard({copied}, false);
        Fixture f(Data);
        QWidget* edit = res::Control(&f.page, 1109);  // hidden on a data job, still a control
        // The key goes to the edit field, which would normally paste the text itself. The row must
        // appear and the field stay empty, so the page has to catch the key before the field does.
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.Column(2), QStringList{copied});
        QCOMPARE(res::WindowText(edit), QString());
        f.Select(0);
        QTest::keyClick(f.list(), Qt::Key_Delete);
        QCOMPARE(f.page.RowCounter(), 0);
    }

    void addFilesTakesEveryChoice() {
        Fixture f(Audio);
        std::vector<std::string> chosen;
        chosen.reserve(120);
        for (int i = 0; i < 120; ++i)
            chosen.push_back(S(dir_->Make(QStringLiteral("t%1.wav").arg(i, 3, 10, QChar('0')))));
        std::string filter;
        f.page.SetFileChooser([&](const std::string&, const std::string& asked) {
            filter = asked;
            // The first call hands over all the paths and leaves the list empty. The second call
            // therefore returns nothing, which is how a cancelled dialog looks to the page.
            return std::exchange(chosen, {});
        });
        f.page.OnAddFiles();
        // Slices of the event loop's turns: under load, a few rows a turn.
        QTRY_COMPARE(f.page.RowCounter(), 120);
        QCOMPARE(filter, std::string("Audio Files (.wav, .wma, or .mp3)|*.wav;*.wma;*.mp3|"));
        f.page.OnAddFiles();  // cancelled
        QCOMPARE(f.page.RowCounter(), 120);

        // Without a chooser of several, the interface's dialog for one.
        f.page.SetFileChooser({});
        f.ui.QueueFile(S(dir_->Make("one.txt")));
        f.page.OnAddFiles();
        QCOMPARE(f.page.RowCounter(), 121);
        QCOMPARE(f.ui.FileDialogs().back().filter,
                 std::string("Audio Files (.wav, .wma, or .mp3)|*.wav;*.wma;*.mp3|"));
    }

    // The job holds names in the server's code page; one it cannot hold is
    // refused, naming it, and the page's rows show Unicode.
    void namesReachTheJobInTheCodePage() {
        Fixture f(Audio);
        const QString accented = QString::fromUtf8("Lied \u00e9.wav");
        const QString japanese = QString::fromUtf8("\u65e5\u672c.wav");
        f.page.AddDroppedFile(S(dir_->Make(accented, 5)), DROP_KIND_FILE);
        f.page.AddDroppedFile(S(dir_->Make(japanese, 7)), DROP_KIND_FILE);
        f.page.WaitForSizes();
        // The refused name must leave no row behind, only the one message.
        QCOMPARE(f.Column(0), QStringList{accented});
        QCOMPARE(f.ui.Messages().size(), std::size_t(1));
        QVERIFY(f.ui.Messages()[0].text.find(S(dir_->filePath(japanese)) +
                                             "\" holds characters that the server's code page") !=
                std::string::npos);

        f.LeaveAndReturn();
        // The accented letter is the single byte E9 in the job, where UTF-8 would need two.
        // Showing the page again must turn it back into Unicode, or the file would not be found
        // and its 5 bytes would be missing from the total.
        QCOMPARE(f.files, Files{S(dir_->path()) + "/Lied \xe9.wav"});
        QCOMPARE(f.Column(0), QStringList{accented});
        QCOMPARE(f.Column(2), QStringList{dir_->filePath(accented)});
        QCOMPARE(f.page.TotalSize(), std::uint64_t(5));
    }

    void tracksMoveAndKeepTheirOrder() {
        Fixture f(Audio);
        for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
            f.page.AddDroppedFile(S(dir_->Make(name, 100)), DROP_KIND_FILE);
        }
        f.page.WaitForSizes();
        QWidget* up = res::Control(&f.page, 1174);
        QWidget* down = res::Control(&f.page, 1175);
        QVERIFY(!up->isEnabled() && !down->isEnabled());

        f.Select(2);
        QVERIFY(up->isEnabled() && !down->isEnabled());
        // The selection has to move with the track. The next call moves the same track again
        // without a new selection, from a, c, b to c, a, b.
        f.page.OnMoveTrackUp();
        QCOMPARE(f.Column(0), QStringList({"a.wav", "c.wav", "b.wav"}));
        QVERIFY(up->isEnabled() && down->isEnabled());
        f.page.OnMoveTrackUp();
        QCOMPARE(f.Column(0), QStringList({"c.wav", "a.wav", "b.wav"}));
        QVERIFY(!up->isEnabled() && down->isEnabled());
        f.page.OnMoveTrackUp();  // row 0: nothing
        QCOMPARE(f.Column(0), QStringList({"c.wav", "a.wav", "b.wav"}));
        // A move that has nowhere to go must also leave the selection on the same row.
        QCOMPARE(f.list()->selectedItems(), QList<QTreeWidgetItem*>{f.list()->topLevelItem(0)});

        f.Select(1);
        // Row 1 is now "a", so c, a, b becomes c, b, a.
        f.page.OnMoveTrackDown();
        QCOMPARE(f.Column(0), QStringList({"c.wav", "b.wav", "a.wav"}));
        f.page.OnMoveTrackDown();  // the last row: nothing
        QCOMPARE(f.Column(0), QStringList({"c.wav", "b.wav", "a.wav"}));
        QCOMPARE(f.Column(2), QStringList({dir_->filePath("c.wav"), dir_->filePath("b.wav"),
                                           dir_->filePath("a.wav")}));

        // The job's list gets the order on the screen, and keeps it on the next visit.
        f.LeaveAndReturn();
        QCOMPARE(f.files, Files({S(dir_->filePath("c.wav")), S(dir_->filePath("b.wav")),
                                 S(dir_->filePath("a.wav"))}));
        // The rows are loaded in the job's order and not sorted by name, which would undo the
        // moves.
        QCOMPARE(f.Column(0), QStringList({"c.wav", "b.wav", "a.wav"}));
        QCOMPARE(f.page.TotalSize(), std::uint64_t(300));

        // Two rows selected: both buttons off.
        f.list()->selectAll();
        // Calls the click handler directly, because it is what sets the buttons from the
        // selection. With two or more rows selected there is no single track to move.
        f.page.OnListClick();
        QVERIFY(!up->isEnabled() && !down->isEnabled());
    }

    void dropsFollowTheJobType_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("warned");
        QTest::newRow("data takes everything")
            << int(Data) << QStringList{"doc.txt", "folder", "song.WAV"} << false;
        // A drop accepts a folder on an audio job, although a paste refuses one. The ending is
        // compared without regard to case, so "song.WAV" counts as a track.
        QTest::newRow("audio: tracks and folders")
            << int(Audio) << QStringList{"folder", "song.WAV"} << true;
    }
    void dropsFollowTheJobType() {
        QFETCH(int, type);
        QFETCH(QStringList, rows);
        QFETCH(bool, warned);
        Fixture f(type);
        f.list()->DropPaths(
            {dir_->Make("song.WAV"), dir_->Make("doc.txt"), dir_->Folder("folder")});
        QTRY_VERIFY(!f.page.AddsPending());
        QCOMPARE(f.Column(0), rows);
        QCOMPARE(f.ui.Messages().size(), std::size_t(warned ? 1 : 0));
        QCOMPARE(f.page.RowCounter(), int(rows.size()));
    }

    void layoutPerJobType_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<QList<int>>("hidden");
        QTest::addColumn<QString>("counterLabel");
        QTest::newRow("data") << int(Data) << QList<int>{1062, 1061, 1064}
                              << QList<int>{1109, 1110, 1174, 1175} << "Files/Folders:";
        QTest::newRow("audio") << int(Audio) << QList<int>{1062, 1174, 1175}
                               << QList<int>{1109, 1110, 1061, 1064} << "Tracks:";
        QTest::newRow("image") << int(Image) << QList<int>{1109, 1110, 1061, 1064}
                               << QList<int>{1062, 1174, 1175} << "Files/Folders:";
    }
    void layoutPerJobType() {
        QFETCH(int, type);
        QFETCH(QList<int>, shown);
        QFETCH(QList<int>, hidden);
        QFETCH(QString, counterLabel);
        Fixture f(type);
        // isHidden reports the control's own state. isVisible would be false for all of them,
        // since the host is not shown in this test.
        for (int id : shown)
            QVERIFY2(!res::Control(&f.page, id)->isHidden(), qPrintable(QString::number(id)));
        for (int id : hidden)
            QVERIFY2(res::Control(&f.page, id)->isHidden(), qPrintable(QString::number(id)));
        QCOMPARE(f.Text(1189), counterLabel);
        // This label is set for each type, even for audio, where it is hidden.
        QCOMPARE(f.Text(1064), QString("Size of Data:"));
    }
};

// Supplies main with the QApplication that the widgets and the clipboard need.
QTEST_MAIN(FilesPageTest)
#include "wizard_files_page_test.moc"
