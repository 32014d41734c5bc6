// The About box: its version text, its three links and what a click on one does.

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <vector>

#include "dialogs/about_dlg.h"
#include "dialogs/product_links.h"
#include "helpers/scripted_ui.h"
#include "res/dialog_builder.h"

using namespace varnix;

namespace {

// Drives a real CAboutDlg, built afresh in each test so that no state passes between them. Two
// tests call Create() and read texts, colours and geometry without showing the window; the other
// two show it and send mouse clicks. FittedWidth supplies the widths the geometry test expects,
// and the click test installs its own link opener, which records each address and decides whether
// the opening counts as a success.
int FittedWidth(const CHyperLink* link, const QString& text) {
    QFont underlined = link->font();
    underlined.setUnderline(true);
    // Whatever lies outside the contents rectangle is added, so the result is a whole widget
    // width: 100 pixels of text in a link whose contents are 4 narrower than the widget give 104.
    return QFontMetrics(underlined).horizontalAdvance(text) +
           (link->width() - link->contentsRect().width());
}

}  // namespace

class AboutDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void showsVersionAndLinks();
    void linksKeepTheWidthOfTheirTemplateText();
    void clickOpensTheAddressOrReports();
    void okCloses();
};

void AboutDialogTest::showsVersionAndLinks() {
    CAboutDlg about;
    QVERIFY(about.Create());
    QCOMPARE(about.windowTitle(), QStringLiteral("About VarnixClient"));
    QVERIFY(about.VersionText());
    QCOMPARE(about.VersionText()->text(),
             QStringLiteral("Varnix Client - Version " VARNIX_VERSION));

    const struct {
        CHyperLink* link;
        int id;
        const char* address;
    } links[] = {{about.SiteLink(), 1199, product::kWebSite},
                 {about.SupportLink(), 1201, product::kTechSupport},
                 {about.ManualsLink(), 1202, product::kManuals}};
    for (const auto& l : links) {
        QVERIFY(l.link);
        QCOMPARE(res::Control(&about, l.id), l.link);
        const QString address = QString::fromUtf8(l.address);
        QCOMPARE(l.link->Link(), address);
        QCOMPARE(l.link->text(), address);
        QCOMPARE(l.link->toolTip(), address);
        QCOMPARE(l.link->CurrentTextColour(), QColor(0, 0, 238));
    }
    // The loop compares the links with these same constants and would pass for any value, so the
    // addresses themselves are checked here.
    QVERIFY(QString::fromUtf8(product::kTechSupport).endsWith(QStringLiteral("tech_support.html")));
    QVERIFY(QString::fromUtf8(product::kManuals).endsWith(QStringLiteral("manuals.html")));
    QVERIFY(
        QString::fromUtf8(product::kTechSupport).startsWith(QString::fromUtf8(product::kWebSite)));
}

void AboutDialogTest::linksKeepTheWidthOfTheirTemplateText() {
    CAboutDlg about;
    about.Create();
    // These two links are measured by 46 letters, not by the address they now show: replacing the
    // text must not resize them.
    const QString placeholder(46, QLatin1Char('a'));
    for (CHyperLink* link : {about.SupportLink(), about.ManualsLink()}) {
        QCOMPARE(link->width(), FittedWidth(link, placeholder));
    }
    CHyperLink* site = about.SiteLink();
    QCOMPARE(site->width(), FittedWidth(site, site->text()));
    // Left-aligned statics keep their left edge.
    const res::ControlDef* def = res::TemplateOf(&about)->Find(1201);
    // The template holds dialog units, so its rectangle is converted with this dialog's own units
    // before it is compared with a pixel position.
    QCOMPARE(about.SupportLink()->x(),
             res::DialogRectToPixels(def->rect, res::UnitsOf(&about)).x());
}

void AboutDialogTest::clickOpensTheAddressOrReports() {
    testing::ScriptedUi ui;
    int shellResult = 26;
    std::vector<std::string> opened;
    CAboutDlg about;
    about.SetUserInterface(&ui);
    // The opener captures shellResult by reference, so changing the variable later changes the
    // next result without installing another opener: 26 brings the sharing message, 42 counts as
    // opened.
    about.SetLinkOpener(LinkOpener{[&](const std::string& a) {
                                       opened.push_back(a);
                                       return shellResult;
                                   },
                                   {},
                                   {}});
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));

    CHyperLink* support = about.SupportLink();
    QTest::mouseClick(support, Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(opened, std::vector<std::string>{product::kTechSupport});
    QCOMPARE(ui.Messages().size(), std::size_t(1));
    QCOMPARE(ui.LastText(),
             std::string("Unable to open hyperlink:\n\nA sharing violation occurred. "));
    // A failed opening must not mark the link as visited.
    QVERIFY(!support->IsVisited());

    shellResult = 42;
    QTest::mouseClick(about.ManualsLink(), Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(opened.back(), std::string(product::kManuals));
    QVERIFY(about.ManualsLink()->IsVisited());
    QCOMPARE(about.ManualsLink()->CurrentTextColour(), QColor(85, 26, 139));
    // Still the one message from the failed click: a successful opening reports nothing.
    QCOMPARE(ui.Messages().size(), std::size_t(1));
}

void AboutDialogTest::okCloses() {
    CAboutDlg about;
    about.show();
    QSignalSpy accepted(&about, &QDialog::accepted);
    auto* ok = res::ControlAs<QPushButton>(&about, 1);
    QVERIFY(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(accepted.count(), 1);
    QVERIFY(!about.isVisible());
}

QTEST_MAIN(AboutDialogTest)
#include "about_dialog_test.moc"
