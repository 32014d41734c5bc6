// Every window in a light, a dark and a high-contrast palette: each text shown
// has a contrast of at least 4.5:1 against what is drawn behind it, and each
// control's outline 3:1, judged on the window's rendered pixels. Also the wizard growing with its
// window.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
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
#include "res/outline_style.h"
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

// The controls whose edge shows where they are, each with the rectangle of
// that edge in the window: fields, lists, combo boxes, push buttons, check
// and radio boxes' indicators, group frames.
struct Outline {
    QString name;
    QRect rect;
    int topDepth = 3;  // how far below the top the top line may lie
};

std::vector<Outline> Outlines(QWidget* window) {
    std::vector<Outline> outlines;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(window) || !w->isEnabled()) continue;
        if (!res::ControlDefOf(w)) continue;           // parts of controls (a list's header)
        if (qobject_cast<CHoverButton*>(w)) continue;  // pictures, not controls drawn by the style
        Outline o{QStringLiteral("%1 %2 \"%3\"")
                      .arg(QString::fromLatin1(w->metaObject()->className()))
                      .arg(res::ControlId(w))
                      .arg(res::WindowText(w).left(30)),
                  QRect(w->mapTo(window, QPoint(0, 0)), w->size())};
        if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            QStyleOptionButton option;
            option.initFrom(w);
            const QRect indicator = w->style()->subElementRect(
                qobject_cast<QCheckBox*>(w) ? QStyle::SE_CheckBoxIndicator
                                            : QStyle::SE_RadioButtonIndicator,
                &option, w);
            o.rect = QRect(w->mapTo(window, indicator.topLeft()), indicator.size());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            // The top line runs through the caption's middle.
            o.topDepth = group->fontMetrics().height() + 3;
        } else if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractScrollArea*>(w) &&
                   !qobject_cast<QComboBox*>(w) && !qobject_cast<QPushButton*>(w)) {
            continue;
        }
        outlines.push_back(o);
    }
    return outlines;
}

// The weakest of the edge's sides: along each, the median of the strongest
// contrast its outer pixels have against the colour just outside the control.
// A side against another control (buttons side by side) has that control's
// edge behind it, and is left out.
double OutlineContrast(const QImage& image, const Outline& o, const std::vector<Outline>& all) {
    const QRect r = o.rect;
    double weakest = 21;
    enum Side { Top, Bottom, Left, Right };
    for (Side side : {Top, Bottom, Left, Right}) {
        const bool across = side == Top || side == Bottom;
        // Outside, two to three pixels off the side.
        QRect outside = side == Top      ? QRect(r.left(), r.top() - 3, r.width(), 2)
                        : side == Bottom ? QRect(r.left(), r.bottom() + 2, r.width(), 2)
                        : side == Left   ? QRect(r.left() - 3, r.top(), 2, r.height())
                                         : QRect(r.right() + 2, r.top(), 2, r.height());
        outside &= image.rect();
        if (outside.width() < 2 || outside.height() < 2) continue;
        const bool against = std::any_of(all.begin(), all.end(), [&](const Outline& other) {
            return &other != &o && other.rect.intersects(outside);
        });
        if (against) continue;
        const QColor behind = Background(image.copy(outside));
        const int depth = side == Top ? o.topDepth : 3;
        std::vector<double> along;
        const int length = across ? r.width() : r.height();
        // The corners are left out: styles round them.
        for (int i = 3; i < length - 3; ++i) {
            double best = 1;
            for (int d = 0; d < depth; ++d) {
                const QPoint p = side == Top      ? QPoint(r.left() + i, r.top() + d)
                                 : side == Bottom ? QPoint(r.left() + i, r.bottom() - d)
                                 : side == Left   ? QPoint(r.left() + d, r.top() + i)
                                                  : QPoint(r.right() - d, r.top() + i);
                if (image.rect().contains(p))
                    best = std::max(best, res::ContrastRatio(QColor(image.pixel(p)), behind));
            }
            along.push_back(best);
        }
        if (along.empty()) continue;
        std::nth_element(along.begin(), along.begin() + along.size() / 2, along.end());
        weakest = std::min(weakest, along[along.size() / 2]);
    }
    return weakest;
}

void CheckOutlines(QWidget* window, const QImage& image, const char* what) {
    const std::vector<Outline> outlines = Outlines(window);
    QVERIFY2(!outlines.empty(), what);
    for (const Outline& o : outlines) {
        const double contrast = OutlineContrast(image, o, outlines);
        QVERIFY2(contrast >= res::kMinOutlineContrast,
                 qPrintable(QStringLiteral("%1: the outline of %2 has a contrast of %3")
                                .arg(QLatin1String(what), o.name)
                                .arg(contrast, 0, 'f', 2)));
    }
}

void CheckContrast(QWidget* window, const char* what) {
    QApplication::processEvents();
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    CheckPictures(window, image, what);
    if (QTest::currentTestFailed()) return;
    CheckOutlines(window, image, what);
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
        // As the program starts.
        res::UseOutlinedControls();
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
            // The links stand on the box's own colour, not on a strip of another.
            const QImage shot = about.grab().toImage();
            for (CHyperLink* link : about.findChildren<CHyperLink*>()) {
                const QRect r(link->mapTo(&about, QPoint(0, 0)), link->size());
                QCOMPARE(Background(shot.copy(r)),
                         Background(shot.copy(QRect(r.left() - 5, r.top(), 4, r.height()))));
            }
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
        auto* tree = qobject_cast<QTreeWidget*>(list);
        QVERIFY(tree);
        const int pathsBefore = tree->columnWidth(2);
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
        // The columns keep their shares: the paths get most of the new width.
        QCOMPARE(tree->columnWidth(2),
                 qRound(pathsBefore * double(list->width()) / listBefore.width()));
        // The page's lower row stays under its list, inside the window.
        for (int id : {1174, 1061}) {
            QWidget* control = res::Control(&wizard.FilesPage(), id);
            QVERIFY(control->geometry().top() >= list->geometry().bottom());
            QVERIFY(wizard.rect().contains(control->mapTo(&wizard, control->rect().bottomRight())));
        }
        wizard.resize(base);
        QApplication::processEvents();
        QCOMPARE(list->geometry(), listBefore);
        QCOMPARE(tree->columnWidth(2), pathsBefore);
        QCOMPARE(next->geometry(), nextBefore);
        QCOMPARE(description->geometry(), fitted);
    }
};

QTEST_MAIN(PaletteContrastTest)
#include "palette_contrast_test.moc"
