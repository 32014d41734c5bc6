// The page framework: creation and placing of pages, the order of every
// notification, and the keys a page must not let through.

#include "wizard/wizard_page.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "res/dialog_builder.h"
#include "wizard/wizard_host_dlg.h"

using namespace varnix;

namespace {

using Log = std::vector<std::string>;

// Each overridden hook appends its template id and an event name to a log shared with the host, so
// one vector holds the relative order of page and host notifications. The log is kept by reference
// and must outlive the page.
class RecordingPage : public CWizardPage {
  public:
    RecordingPage(int id, QWidget* parent, Log& log) : CWizardPage(id, parent), log_(log) {}
    bool OnInitDialog() override {
        // Logged before the base class runs, so "init" comes ahead of anything the base
        // implementation triggers.
        Add("init");
        return CWizardPage::OnInitDialog();
    }
    void OnPageShown() override { Add("shown"); }
    void OnPageHidden() override { Add("hidden"); }
    void OnPageCreated() override { Add("created"); }
    void OnPageClosing() override { Add("closing"); }

  private:
    void Add(const char* what) { log_.push_back(std::to_string(TemplateId()) + " " + what); }
    Log& log_;
};

// Host on the wizard's template, whose control 1120 is the placeholder.
class RecordingHost : public CWizardHostDlg {
  public:
    // Pages are Qt children of the host but owned by pages_. As a member of the derived class,
    // pages_ is destroyed before the base destructors run, and each dying page leaves its parent's
    // child list, so Qt does not delete it a second time.
    explicit RecordingHost(Log& log, const std::vector<int>& pageIds = {139, 140, 141})
        : CWizardHostDlg(102, 1120), log_(log) {
        for (int id : pageIds) pages_[id] = std::make_unique<RecordingPage>(id, this, log);
    }
    // Returns null for an id without an object, which is how a test produces an entry with no page
    // behind it.
    CWizardPage* GetPageById(int pageId) override {
        auto it = pages_.find(pageId);
        return it == pages_.end() ? nullptr : it->second.get();
    }
    void OnPageChanged(int pageId, bool shown) override {
        log_.push_back("host " + std::to_string(pageId) + (shown ? " shown" : " hidden"));
    }
    // Unlike GetPageById, an unknown id throws here, so a mistyped id fails loudly.
    RecordingPage* Page(int id) { return pages_.at(id).get(); }
    void AddAll() {
        for (int id : {139, 140, 141}) AddPage(id);
    }

  private:
    Log& log_;
    std::map<int, std::unique_ptr<RecordingPage>> pages_;
};

// isHidden() reads the page's own state. isVisible() would be false for even the active page while
// the host itself has not been shown, as in activatePageOrder.
bool ShownOnHost(QWidget* page) { return !page->isHidden(); }

}  // namespace

// Lets a whole log be a column of test data and be read back with QFETCH.
Q_DECLARE_METATYPE(std::vector<std::string>)

namespace QTest {
// QCOMPARE uses this to print both logs on a mismatch. It releases the result with delete[], hence
// the qstrdup copy.
template <>
char* toString(const std::vector<std::string>& log) {
    std::string text;
    for (const std::string& line : log) text += (text.empty() ? "" : ", ") + line;
    return qstrdup(text.c_str());
}
}  // namespace QTest

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. Every test declares its log before its host, so the log is destroyed last.
class WizardPageTest : public QObject {
    Q_OBJECT
  private slots:
    void addPageCreatesPlacesAndNotifies();
    void activatePageOrder_data();
    void activatePageOrder();
    void activateNextPageWraps();
    void hideActivePage();
    void emptyHostDoesNothing();
    void endingTheDialogDestroysPagesInOrder();
    void destructorAloneNotifiesNobody();
    void pageWithoutObjectIsNeverShown();
    void enterAndEscapeDoNothingOnAPage_data();
    void enterAndEscapeDoNothingOnAPage();
};

void WizardPageTest::addPageCreatesPlacesAndNotifies() {
    Log log;
    RecordingHost host(log);
    host.Create();
    const QWidget* placeholder = res::Control(&host, 1120);
    QVERIFY(placeholder);

    for (int id : {139, 140}) {
        // Cleared per page, so the comparison sees only what this one AddPage causes.
        log.clear();
        WizardPageEntry& entry = host.AddPage(id);
        QCOMPARE(log, (Log{std::to_string(id) + " init", std::to_string(id) + " created"}));
        QCOMPARE(entry.created, 1);
        QCOMPARE(entry.shown, 0);
        QCOMPARE(entry.pageId, id);
        QCOMPARE(entry.page, host.Page(id));
        QCOMPARE(entry.host, &host);

        RecordingPage* page = host.Page(id);
        QCOMPARE(page->parentWidget(), &host);
        // A QDialog is normally a window even when it has a parent. Only as an embedded child is
        // its pos() relative to the host, which the next check relies on.
        QVERIFY(!page->isWindow());
        QCOMPARE(page->pos(), placeholder->geometry().topLeft());
        // Each page keeps the size of its own template (139 is wider than 140).
        const res::DialogTemplate* t = res::FindTemplate(id);
        QCOMPARE(page->size(), res::DialogSizeToPixels(t->width, t->height, res::UnitsOf(page)));
        QVERIFY(page->isHidden());
        QVERIFY(page->isEnabled());
    }
    QCOMPARE(host.Pages().size(), std::size_t(2));

    // Pages stay where they were put when the host is shown.
    host.show();
    host.ActivatePage(139);
    QCOMPARE(host.Page(139)->pos(), placeholder->geometry().topLeft());
    QVERIFY(host.Page(139)->isVisible());
}

void WizardPageTest::activatePageOrder_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<Log>("expected");
    QTest::addColumn<int>("shownAfter");

    QTest::newRow("another page") << 139 << 140
                                  << Log{"139 hidden", "host 139 hidden", "140 shown",
                                         "host 140 shown"}
                                  << 140;
    // Activating the current page is not skipped: it goes through a full hide and show.
    QTest::newRow("the page already shown")
        << 140 << 140 << Log{"140 hidden", "host 140 hidden", "140 shown", "host 140 shown"} << 140;
    // The 0 matches no page id, so the loop in the test expects every entry to be hidden.
    QTest::newRow("an unknown page hides and shows none")
        << 141 << 999 << Log{"141 hidden", "host 141 hidden"} << 0;
}

void WizardPageTest::activatePageOrder() {
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(Log, expected);
    QFETCH(int, shownAfter);

    Log log;
    RecordingHost host(log);
    host.Create();
    host.AddAll();
    host.ActivatePage(first);
    log.clear();

    host.ActivatePage(second);
    QCOMPARE(log, expected);
    for (const WizardPageEntry& entry : host.Pages()) {
        QCOMPARE(entry.shown, entry.pageId == shownAfter ? 1 : 0);
        QCOMPARE(ShownOnHost(entry.page), entry.pageId == shownAfter);
    }
}

void WizardPageTest::activateNextPageWraps() {
    Log log;
    RecordingHost host(log);
    host.Create();
    host.AddAll();

    // Gives 0 when no page is shown and -1 when several are, so a page left showing by mistake
    // cannot pass for the expected one.
    auto shownId = [&] {
        int id = 0, count = 0;
        for (const WizardPageEntry& e : host.Pages()) {
            if (e.shown) id = e.pageId, ++count;
        }
        return count <= 1 ? id : -1;
    };

    // None shown: the first; then each next; after the last, the first again.
    for (int expected : {139, 140, 141, 139}) {
        host.ActivateNextPage();
        QCOMPARE(shownId(), expected);
    }
    log.clear();
    // The loop ended on 139 after wrapping, so this step must lead to 140.
    host.ActivateNextPage();
    QCOMPARE(log, (Log{"139 hidden", "host 139 hidden", "140 shown", "host 140 shown"}));
}

void WizardPageTest::hideActivePage() {
    Log log;
    RecordingHost host(log);
    host.Create();
    host.AddAll();
    host.ActivatePage(140);
    log.clear();

    host.HideActivePage();
    QCOMPARE(log, (Log{"140 hidden", "host 140 hidden"}));
    QVERIFY(host.Page(140)->isHidden());
    for (const WizardPageEntry& e : host.Pages()) QCOMPARE(e.shown, 0);

    log.clear();
    // With nothing shown, a repeated hide notifies neither page nor host.
    host.HideActivePage();
    QVERIFY(log.empty());
}

void WizardPageTest::emptyHostDoesNothing() {
    Log log;
    RecordingHost host(log, {});
    host.Create();
    host.ActivatePage(139);
    host.ActivateNextPage();
    host.HideActivePage();
    host.DestroyAllPages();
    QVERIFY(log.empty());
}

void WizardPageTest::endingTheDialogDestroysPagesInOrder() {
    Log log;
    RecordingHost host(log);
    host.show();
    host.AddAll();
    host.ActivatePage(140);
    log.clear();

    host.reject();
    // Every created page, shown or not, in the order added; the host hears nothing.
    QCOMPARE(log, (Log{"139 hidden", "139 closing", "140 hidden", "140 closing", "141 hidden",
                       "141 closing"}));
    QVERIFY(host.Pages().empty());
    for (int id : {139, 140, 141}) {
        // The page objects belong to the test host, so they can still be queried after their
        // windows and entries are gone.
        QVERIFY(!host.Page(id)->IsWindowCreated());
        QVERIFY(host.Page(id)->isHidden());
    }
    QVERIFY(!host.isVisible());

    // A second end finds nothing left to destroy.
    log.clear();
    host.DestroyWindow();
    QVERIFY(log.empty());
}

void WizardPageTest::destructorAloneNotifiesNobody() {
    Log log;
    {
        RecordingHost host(log);
        host.Create();
        host.AddAll();
        host.ActivatePage(139);
        // Cleared as the last step in the scope, so whatever the log holds afterwards comes from
        // destruction alone.
        log.clear();
    }
    QVERIFY(log.empty());
}

void WizardPageTest::pageWithoutObjectIsNeverShown() {
    Log log;
    RecordingHost host(log, {139});
    host.Create();
    host.AddPage(139);
    // 140 has no object, yet AddPage still returns an entry, with created at 0 and a null page.
    // The reference is not read after reject(), which empties the list.
    WizardPageEntry& missing = host.AddPage(140);
    QCOMPARE(missing.created, 0);
    QVERIFY(!missing.page);

    host.ActivatePage(139);
    log.clear();
    host.ActivatePage(140);
    // The shown page is hidden even though the requested one cannot take its place.
    QCOMPARE(log, (Log{"139 hidden", "host 139 hidden"}));
    QCOMPARE(missing.shown, 0);

    log.clear();
    host.reject();
    QCOMPARE(log, (Log{"139 hidden", "139 closing"}));
}

void WizardPageTest::enterAndEscapeDoNothingOnAPage_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("onEdit");
    QTest::newRow("Escape on an edit") << int(Qt::Key_Escape) << true;
    QTest::newRow("Return on an edit") << int(Qt::Key_Return) << true;
    QTest::newRow("Enter on an edit") << int(Qt::Key_Enter) << true;
    QTest::newRow("Escape on the page") << int(Qt::Key_Escape) << false;
    QTest::newRow("Return on the page") << int(Qt::Key_Return) << false;
}

void WizardPageTest::enterAndEscapeDoNothingOnAPage() {
    QFETCH(int, key);
    QFETCH(bool, onEdit);

    Log log;
    RecordingHost host(log);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    host.AddAll();
    host.ActivatePage(141);
    RecordingPage* page = host.Page(141);
    QSignalSpy finished(&host, &QDialog::finished);
    // The page is a QDialog too, and by default Escape would reject it alone while the host stayed
    // open, so both are watched.
    QSignalSpy pageFinished(page, &QDialog::finished);
    log.clear();

    QWidget* target = page;
    if (onEdit) {
        // A line edit passes on keys it does not consume, so the press can travel from the edit to
        // the page and on to the host.
        target = res::Control(page, 1010);  // the job name edit
        QVERIFY(target);
        target->setFocus();
    }
    QTest::keyClick(target, Qt::Key(key));

    QVERIFY(host.isVisible());
    QVERIFY(page->isVisible());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(pageFinished.count(), 0);
    QVERIFY(log.empty());
    host.hide();
}

// Supplies main() with the QApplication that widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(WizardPageTest)
#include "wizard_page_test.moc"
