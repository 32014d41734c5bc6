// Every text of every template fits its control, and pictures carry the
// screen's pixels, at scales 1, 1.25, 1.5 and 2. The scale is fixed when the
// application starts, so the program runs itself once per scale.

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QtTest>

#include "controls/control_factory.h"
#include "controls/hover_button.h"
#include "controls/hyperlink.h"
#include "res/bitmaps.h"
#include "res/dialog_builder.h"
#include "res/strings.h"
#include "res/templates.h"

using namespace varnix::res;

namespace {

constexpr char kChildVariable[] = "VARNIX_TEXT_FITS_SCALE";

QString Shown(QString text) {
    // A mnemonic marker is not drawn.
    return text.replace(QLatin1String("&&"), QLatin1String("\x01"))
        .remove('&')
        .replace('\x01', '&');
}

// The window as it opens: the template's controls with the string table's texts,
// and the longest texts the program puts on them later.
void BuildWithTexts(const DialogTemplate& t, QWidget* window) {
    BuildDialog(t, window, [](const ControlDef& c, QWidget* parent) {
        return varnix::MakeCustomControl(c, parent);
    });
    for (const ControlDef& c : t.controls) {
        if (c.textString && c.id != kNoId)
            SetTextFromStringTable(c.textString, Control(window, c.id));
        // What the windows do with their custom controls as they open.
        if (auto* link = ControlAs<varnix::CHyperLink>(window, c.id)) link->PreSubclassWindow();
        auto* button = ControlAs<varnix::CHoverButton>(window, c.id);
        if (const ButtonBitmaps* b = FindButtonBitmaps(t.number, c.id); b && button)
            button->SetBitmaps(b->normal, b->disabled, b->hover);
    }
    if (t.number == 139) SetTextFromStringTable(1138, Control(window, 1111));  // audio intro
}

// What does not fit, one line per control.
QStringList Clipped(QWidget* window) {
    QStringList clipped;
    auto report = [&](QWidget* w, const QString& text, QSize need, QSize has) {
        if (need.width() <= has.width() && need.height() <= has.height()) return;
        clipped << QStringLiteral("%1 \"%2\": needs %3x%4, has %5x%6")
                       .arg(ControlId(w))
                       .arg(text)
                       .arg(need.width())
                       .arg(need.height())
                       .arg(has.width())
                       .arg(has.height());
    };
    for (QWidget* w : ControlsInCreationOrder(window)) {
        const QFontMetrics fm(w->font());
        const QString text = Shown(WindowText(w));
        if (text.isEmpty()) continue;
        if (auto* label = dynamic_cast<QLabel*>(w)) {
            if (!label->pixmap().isNull()) continue;
            const QRect inside = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                                -label->margin(), -label->margin());
            // One line needs its advance and the font's height; wrapped lines
            // the height of the lines they break into.
            const QSize need =
                label->wordWrap()
                    ? fm.boundingRect(QRect(0, 0, inside.width(), 100000),
                                      int(label->alignment()) | Qt::TextWordWrap, text)
                          .size()
                    : QSize(fm.horizontalAdvance(text), fm.height());
            report(w, text, need, inside.size());
        } else if (dynamic_cast<QCheckBox*>(w) || dynamic_cast<QRadioButton*>(w)) {
            const bool check = dynamic_cast<QCheckBox*>(w);
            const QStyle* style = w->style();
            const int mark = style->pixelMetric(
                check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr, w);
            const int gap = style->pixelMetric(
                check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing,
                nullptr, w);
            report(w, text, QSize(mark + gap + fm.horizontalAdvance(text), fm.height()), w->size());
        } else if (auto* button = dynamic_cast<QPushButton*>(w)) {
            auto* hover = dynamic_cast<varnix::CHoverButton*>(w);
            if (hover && !hover->CurrentPicture().isNull()) continue;  // drawn words
            // Clear of the face's frame on both sides, not touching it.
            const int margin = w->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w) / 2;
            report(w, text, QSize(fm.horizontalAdvance(text) + 2 * margin, fm.height()),
                   button->size());
        } else if (auto* box = dynamic_cast<QGroupBox*>(w)) {
            report(w, text, QSize(fm.horizontalAdvance(text) + 8, fm.height()), box->size());
        }
    }
    return clipped;
}

// Controls one works with that lie in a group box but reach over its border,
// one line each. (Pictures and texts may be laid on a frame on purpose.)
QStringList OverBorders(QWidget* window) {
    QStringList over;
    const std::vector<QWidget*> controls = ControlsInCreationOrder(window);
    for (QWidget* box : controls) {
        if (!dynamic_cast<QGroupBox*>(box)) continue;
        // The border is drawn along the box's edges, a pixel wide.
        const QRect inside = box->geometry().adjusted(1, 1, -1, -1);
        for (QWidget* w : controls) {
            if (w == box || !box->geometry().contains(w->geometry().center())) continue;
            if (dynamic_cast<QGroupBox*>(w) || dynamic_cast<QLabel*>(w)) continue;
            if (!(w->focusPolicy() & Qt::TabFocus)) continue;
            // A drop-down list's template height is its list's; the box shows one line.
            const QRect shown(w->geometry().topLeft(), QSize(w->width(), w->sizeHint().height()));
            if (!inside.contains(shown.intersected(w->geometry())))
                over << QStringLiteral("%1 in %2").arg(ControlId(w)).arg(ControlId(box));
        }
    }
    return over;
}

}  // namespace

// Runs at one scale, in a program started with QT_SCALE_FACTOR.
class TextFitsAtScale : public QObject {
    Q_OBJECT
  private slots:
    void everyTextFits_data() {
        QTest::addColumn<int>("number");
        for (const DialogTemplate& t : AllTemplates())
            QTest::newRow(QByteArray::number(t.number)) << t.number;
    }
    void everyTextFits() {
        QFETCH(int, number);
        QWidget window;
        BuildWithTexts(*FindTemplate(number), &window);
        const QStringList clipped = Clipped(&window);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1String("; "))));
        const QStringList over = OverBorders(&window);
        QVERIFY2(over.isEmpty(), qPrintable(over.join(QLatin1String("; "))));
    }
    void picturesHaveTheScreensPixels() {
        const qreal ratio = qApp->devicePixelRatio();
        for (int number : BitmapNumbers()) {
            const QPixmap pixmap = LoadBitmap(number);
            QCOMPARE(pixmap.devicePixelRatio(), ratio);
            const QSize size = BitmapSize(number);
            QVERIFY(qAbs(pixmap.width() - size.width() * ratio) <= 1);
            QCOMPARE(pixmap.deviceIndependentSize().toSize(), size);
        }
        for (const QPixmap& piece : LoadImageList(133, 16)) {
            QCOMPARE(piece.deviceIndependentSize().toSize(), QSize(16, 16));
        }
    }
};

class TextFitsTest : public QObject {
    Q_OBJECT
  private slots:
    void atEveryScale_data() {
        QTest::addColumn<QString>("scale");
        for (const char* scale : {"1", "1.25", "1.5", "2"}) QTest::newRow(scale) << scale;
    }
    void atEveryScale() {
        QFETCH(QString, scale);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildVariable), scale);
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(-1));
        const QByteArray output = child.readAll();
        if (child.exitCode() != 0) qWarning().noquote() << output;
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 output.constData());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        TextFitsAtScale test;
        return QTest::qExec(&test, argc, argv);
    }
    TextFitsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "res_text_fits_test.moc"
