// Every window in a light, a dark and a high-contrast palette: each text shown
// has a contrast of at least 4.5:1 against what is drawn behind it, judged on
// the window's rendered pixels. Also the wizard growing with its window.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <memory>

#include "app/wizard_dlg.h"
#include "controls/hover_button.h"
#include "controls/hyperlink.h"
#include "dialogs/about_dlg.h"
#include "dialogs/options_dlg.h"
#include "dialogs/server_list_dlg.h"
#include "dialogs/status_dlg.h"
#include "helpers/scripted_ui.h"
#include "helpers/test_clock.h"
#include "platform/profile.h"
#include "res/basic_controls.h"
#include "res/contrast.h"
#include "res/dialog_builder.h"
#include "scripted_network.h"
#include "server/settings.h"

using namespace varnix;
using namespace varnix::testing;

namespace {

// The colour covering most of the area: what the text stands on.
QColor Background(const QImage& image) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor(best);
}

// The strongest contrast any pixel of the area has against its background:
// the text's own colour, as glyph stems are drawn in it.
double TextContrast(const QImage& area) {
    if (area.isNull() || area.width() < 2 || area.height() < 2) return 21;
    const QColor back = Background(area);
    double best = 1;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            best = std::max(best, res::ContrastRatio(QColor(area.pixel(x, y)), back));
    return best;
}

// The areas where a window draws text, each with a name for the failure:
// labels, check and radio boxes, push buttons' faces, group box captions,
// edits, and the rows of lists. Picture buttons carry their words in their
// pictures; disabled controls need not be read.
struct TextArea {
    QString name;
    QRect rect;  // in the window
};

std::vector<TextArea> TextAreas(QWidget* window) {
    std::vector<TextArea> areas;
    const auto add = [&](QWidget* w, QRect local, const QString& text) {
        const QRect r = QRect(w->mapTo(window, local.topLeft()), local.size()) & window->rect();
        if (r.width() > 2 && r.height() > 2) {
            areas.push_back({QStringLiteral("%1 \"%2\"")
                                 .arg(QString::fromLatin1(w->metaObject()->className()), text),
                             r});
        }
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || !w->isEnabled()) continue;
        if (auto* hover = qobject_cast<CHoverButton*>(w);
            hover && !hover->CurrentPicture().isNull())
            continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().trimmed().isEmpty()) continue;
            // Just the text's own box: a wide label is mostly background.
            const QFontMetrics fm(label->font());
            const QRect text = fm.boundingRect(
                label->contentsRect(), int(label->alignment()) | Qt::TextWordWrap, label->text());
            add(label, text.adjusted(-1, -1, 1, 1) & label->rect(), label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->text().isEmpty()) continue;
            // Inside the face's frame.
            add(button, button->rect().adjusted(4, 4, -4, -4), button->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            if (group->title().isEmpty()) continue;
            const QFontMetrics fm(group->font());
            add(group, QRect(0, 0, fm.horizontalAdvance(group->title()) + 16, fm.height()),
                group->title());
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            if (edit->text().isEmpty()) continue;
            add(edit, edit->rect().adjusted(3, 3, -3, -3), edit->text());
        } else if (auto* list = qobject_cast<QTreeWidget*>(w)) {
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = list->topLevelItem(i);
                const QRect row = list->visualItemRect(item);
                if (row.isEmpty()) continue;
                add(list->viewport(), row, item->text(0));
            }
        }
    }
    return areas;
}

// The words drawn in pictures (picture buttons, the word "Server", the names
// under the job-type buttons): where the picture has ink (opaque dark grey),
// the window must show a colour that reads on the picture's background.
void CheckPictures(QWidget* window, const QImage& image, const char* what) {
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || !w->isEnabled()) continue;
        QPixmap picture;
        if (auto* hover = qobject_cast<CHoverButton*>(w)) picture = hover->CurrentPicture();
        if (auto* stat = qobject_cast<res::StaticControl*>(w)) picture = stat->Picture();
        if (picture.isNull()) continue;
        const QImage original = picture.toImage().convertToFormat(QImage::Format_ARGB32);
        const QRect area = QRect(w->mapTo(window, QPoint(0, 0)), w->size()) & window->rect();
        const QImage shown = image.copy(area);
        const QColor back = Background(shown);
        std::vector<double> ink;
        for (int y = 0; y < std::min(original.height(), shown.height()); ++y)
            for (int x = 0; x < std::min(original.width(), shown.width()); ++x)
                if (res::IsInk(original.pixel(x, y)))
                    ink.push_back(res::ContrastRatio(QColor(shown.pixel(x, y)), back));
        if (ink.size() < 20) continue;
        std::nth_element(ink.begin(), ink.begin() + ink.size() / 2, ink.end());
        const double median = ink[ink.size() / 2];
        QVERIFY2(median >= res::kMinTextContrast,
                 qPrintable(QStringLiteral("%1: the picture of %2 %3 has its words at %4")
                                .arg(QLatin1String(what),
                                     QString::fromLatin1(w->metaObject()->className()))
                                .arg(res::ControlId(w))
                                .arg(median, 0, 'f', 2)));
    }
}

void CheckContrast(QWidget* window, const char* what) {
    QApplication::processEvents();
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    CheckPictures(window, image, what);
    if (QTest::currentTestFailed()) return;
    const std::vector<TextArea> areas = TextAreas(window);
    QVERIFY2(!areas.empty(), what);
    for (const TextArea& area : areas) {
        const double contrast = TextContrast(image.copy(area.rect));
        // VARNIX_CONTRAST_KEEP=DIR keeps the window and the area that failed.
        if (contrast < res::kMinTextContrast && qEnvironmentVariableIsSet("VARNIX_CONTRAST_KEEP")) {
            image.save(qEnvironmentVariable("VARNIX_CONTRAST_KEEP") + "/" + what + ".png");
            image.copy(area.rect).save(qEnvironmentVariable("VARNIX_CONTRAST_KEEP") + "/" + what +
                                       "-area.png");
        }
        QVERIFY2(contrast >= res::kMinTextContrast,
                 qPrintable(QStringLiteral("%1: %2 has a contrast of %3")
                                .arg(QLatin1String(what), area.name)
                                .arg(contrast, 0, 'f', 2)));
    }
}

class NoWait : public platform::Clock {
  public:
    void SleepMs(int) override {}
};

}  // namespace

class PaletteContrastTest : public QObject {
    Q_OBJECT
    QPalette light_;
    std::unique_ptr<QTemporaryDir> dir_;
    ScriptedUi ui_;
    NoWait clock_;
    WizardServices services_;

  private slots:
    void initTestCase() {
        light_ = QApplication::style()->standardPalette();
        dir_ = std::make_unique<QTemporaryDir>();
        const QString root = dir_->filePath(QStringLiteral("net"));
        qputenv("VARNIX_NETWORK_ROOT", root.toLocal8Bit());
        QVERIFY(WriteStatusFile(root, QStringLiteral("SRV1"), QStringLiteral("Idle"), 2048));
        QVERIFY(WriteStatusFile(root, QStringLiteral("SRV2"), QStringLiteral("Busy"), 913));
        services_.ui = &ui_;
        services_.clock = &clock_;
        services_.settingsPath = dir_->filePath(QStringLiteral("VarnixClient.ini")).toStdString();
        services_.computerName = [] { return std::optional<std::string>("PC1"); };
        services_.startThread = RunAtOnce();
        platform::WriteProfileString(kSharedFolderSection, "Computer", "\\\\SRV1",
                                     services_.settingsPath);
    }
    void cleanup() { QApplication::setPalette(light_); }

    void everyTextReads_data() {
        QTest::addColumn<int>("theme");
        QTest::newRow("light") << int(res::Theme::Light);
        QTest::newRow("dark") << int(res::Theme::Dark);
        QTest::newRow("high contrast") << int(res::Theme::HighContrast);
    }
    void everyTextReads() {
        QFETCH(int, theme);
        QApplication::setPalette(res::ThemePalette(res::Theme(theme), light_));
        {
            CWizardDlg wizard(services_);
            wizard.show();
            CheckContrast(&wizard, "job-type screen");
            wizard.OnJobType(Data);
            CheckContrast(&wizard, "files page");
            wizard.OnNext();
            if (auto* text =
                    res::ControlAs<QPlainTextEdit>(&wizard.PrintPage(), CPrintPage::kLabelText))
                text->setPlainText(QStringLiteral("Label"));
            CheckContrast(&wizard, "print page");
            wizard.OnNext();
            CheckContrast(&wizard, "submit page");
        }
        {
            CStatusDlg status(services_);
            SetField(status.Job().Server, "\\\\SRV1");
            SetField(status.Job().ShareFolder, kShareFolder);
            status.show();
            CheckContrast(&status, "status");
        }
        {
            COptionsDlg options(services_);
            SetField(options.Job().Server, "\\\\SRV1");
            options.show();
            CheckContrast(&options, "options");
        }
        {
            CAboutDlg about;
            about.show();
            CheckContrast(&about, "about");
            // The link lit under the pointer reads as well.
            for (CHyperLink* link : about.findChildren<CHyperLink*>()) {
                QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), link->mapToGlobal(QPointF(1, 1)));
                QApplication::sendEvent(link, &enter);
            }
            CheckContrast(&about, "about, links lit");
        }
        {
            WizardServices listServices = services_;
            ScriptedNetwork network;
            network.machines = {"SRV1", "SRV2", "PC7"};
            network.servers = {"SRV1", "SRV2"};
            listServices.network = &network;
            CServerListDlg list(listServices);
            list.ProbeServers = 0;
            list.show();
            CheckContrast(&list, "server list");
        }
    }

    // GTK's dark preference, which Qt 6.4 does not follow by itself.
    void gtkDarkPreferenceGivesADarkPalette_data() {
        QTest::addColumn<QString>("gtkTheme");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("dark");
        QTest::newRow("nothing") << ""
                                 << "" << false;
        QTest::newRow("prefer dark") << ""
                                     << "gtk-application-prefer-dark-theme=1" << true;
        QTest::newRow("prefer light") << ""
                                      << "gtk-application-prefer-dark-theme=0" << false;
        QTest::newRow("dark theme name") << ""
                                         << "gtk-theme-name=Adwaita-dark" << true;
        QTest::newRow("GTK_THEME dark") << "Adwaita:dark"
                                        << "" << true;
        QTest::newRow("GTK_THEME wins") << "Adwaita"
                                        << "gtk-application-prefer-dark-theme=1" << false;
    }
    void gtkDarkPreferenceGivesADarkPalette() {
        QFETCH(QString, gtkTheme);
        QFETCH(QString, settings);
        QFETCH(bool, dark);
        QTemporaryDir config;
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        if (gtkTheme.isEmpty()) {
            qunsetenv("GTK_THEME");
        } else {
            qputenv("GTK_THEME", gtkTheme.toLocal8Bit());
        }
        if (!settings.isEmpty()) {
            QDir(config.path()).mkpath(QStringLiteral("gtk-3.0"));
            QFile file(config.filePath(QStringLiteral("gtk-3.0/settings.ini")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[Settings]\n" + settings.toUtf8() + "\n");
        }
        QCOMPARE(res::GtkPrefersDark(), dark);
        QCOMPARE(res::IsDark(res::DesktopPalette(light_)), dark);
        qunsetenv("GTK_THEME");
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }

    // A palette set while the window is open (the desktop switched to dark)
    // is followed at once.
    void wizardFollowsAPaletteChange() {
        CWizardDlg wizard(services_);
        wizard.show();
        QCOMPARE(wizard.palette().color(QPalette::Window), QColor(236, 233, 216));
        const QPalette dark = res::ThemePalette(res::Theme::Dark, light_);
        QApplication::setPalette(dark);
        QCOMPARE(wizard.palette().color(QPalette::Window), dark.color(QPalette::Window));
        CheckContrast(&wizard, "job-type screen after the switch");
        QApplication::setPalette(light_);
        QCOMPARE(wizard.palette().color(QPalette::Window), QColor(236, 233, 216));
    }

    // Maximized or dragged larger, the page and its list take the room; the
    // navigation bar keeps to the bottom; never smaller than the template.
    void wizardGrowsWithItsWindow() {
        CWizardDlg wizard(services_);
        wizard.show();
        const QSize base = wizard.size();
        QCOMPARE(wizard.minimumSize(), base);
        QVERIFY(wizard.maximumWidth() > base.width() && wizard.maximumHeight() > base.height());
        QVERIFY(wizard.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        wizard.OnJobType(Data);
        QWidget* list = res::Control(&wizard.FilesPage(), 1062);
        QWidget* next = wizard.Button(CWizardDlg::kNextButton);
        QWidget* server = res::Control(&wizard, CWizardDlg::kServerName);
        QVERIFY(list && next && server);
        const QRect listBefore = list->geometry(), nextBefore = next->geometry(),
                    serverBefore = server->geometry();
        // A description given a text that needs more room than its template's
        // (as at a large scale) keeps the room it was fitted to.
        QWidget* description = res::Control(&wizard, 1159);
        QVERIFY(description);
        const QRect templateRect = description->geometry();
        res::SetWindowText(description, QString(res::WindowText(description)).repeated(3));
        const QRect fitted = description->geometry();
        QVERIFY(fitted.height() > templateRect.height());

        const QSize growth(300, 200);
        wizard.resize(base + growth);
        QApplication::processEvents();
        QCOMPARE(list->size(), listBefore.size() + growth);
        QCOMPARE(next->geometry(), nextBefore.translated(growth.width(), growth.height()));
        QCOMPARE(server->geometry(), serverBefore);
        QCOMPARE(description->size(), fitted.size());
        // The page's lower row stays under its list, inside the window.
        for (int id : {1174, 1061}) {
            QWidget* control = res::Control(&wizard.FilesPage(), id);
            QVERIFY(control->geometry().top() >= list->geometry().bottom());
            QVERIFY(wizard.rect().contains(control->mapTo(&wizard, control->rect().bottomRight())));
        }
        wizard.resize(base);
        QApplication::processEvents();
        QCOMPARE(list->geometry(), listBefore);
        QCOMPARE(next->geometry(), nextBefore);
        QCOMPARE(description->geometry(), fitted);
    }
};

QTEST_MAIN(PaletteContrastTest)
#include "palette_contrast_test.moc"
