/*
 * Shows a label as a link whose address opens on a left press. PreSubclassWindow completes the
 * setup; until it has run, SetLink only stores the address and palette changes leave the colours
 * alone. Pointer events and clicks change pointerOver_ and visited_, from which ApplyColour
 * derives the palette that painting reads. A click's result travels as one integer from
 * OpenLinkWith back to OnClicked: above 32 is success, anything else becomes an error message.
 */
#include "controls/hyperlink.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "platform/opener.h"
#include "platform/ui.h"
#include "res/contrast.h"
#include "res/strings.h"

namespace varnix {

// With the other two members left empty, OpenLinkWith has no second way to try and returns this
// opener's result as it is.
LinkOpener DefaultLinkOpener() {
    // platform::OpenAddress already tries every browser the desktop names
    // ($BROWSER, x-www-browser), so no other program is registered for pages.
    return LinkOpener{
        [](const std::string& address) { return platform::OpenAddress(address); }, {}, {}};
}

std::string PageCommandLine(const std::string& registered, const std::string& address) {
    std::string line = registered;
    // The quoted placeholder is looked for first, since cutting at the bare one would leave its
    // opening quote behind. Everything from the placeholder on goes, later arguments included:
    // view "%1" -n with address A becomes view, two spaces, A.
    std::size_t cut = line.find("\"%1\"");
    if (cut == std::string::npos) cut = line.find("%1");
    if (cut != std::string::npos) line.erase(cut);
    return line + " " + address;
}

int OpenLinkWith(const LinkOpener& opener, const std::string& address, int showMode) {
    // A missing shellOpen counts as result 0, a failure, so the page command still gets its
    // chance.
    const int shellResult = opener.shellOpen ? opener.shellOpen(address) : 0;
    if (shellResult > 32) return shellResult;
    // When the second way cannot be tried, the caller gets the first failure's code, which then
    // picks the error text.
    if (!opener.pageCommand || !opener.start) return shellResult;
    const std::optional<std::string> registered = opener.pageCommand();
    if (!registered) return shellResult;
    return opener.start(PageCommandLine(*registered, address), showMode);
}

std::string LinkErrorText(int code) {
    switch (code) {
        case 0:
            return "The operating system is out\nof memory or resources.";
        case 2:
            return "The specified file was not found.";
        case 3:
            return "The specified path was not found.";
        case 5:
            return "The operating system denied\naccess to the specified file.";
        case 8:
            return "There was not enough memory to complete the operation.";
        case 11:
            return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
        case 26:
            return "A sharing violation occurred. ";
        case 27:
            return "The filename association is\nincomplete or invalid.";
        case 28:
            return "The DDE transaction could not\nbe completed because the request timed out.";
        case 29:
            return "The DDE transaction failed.";
        case 30:
            return "The DDE transaction could not\nbe completed because other DDE "
                   "transactions\nwere being processed.";
        case 31:
            return "There is no application associated\nwith the given filename extension.";
        case 32:
            return "The specified dynamic-link library was not found.";
        default:
            return "Unknown Error (" + std::to_string(code) + ") occurred.";
    }
}

std::string LinkErrorMessage(int code) {
    return "Unable to open hyperlink:\n\n" + LinkErrorText(code);
}

CHyperLink::CHyperLink(QWidget* parent) : QLabel(parent), opener_(DefaultLinkOpener()) {
    // Text that looks like markup is shown literally.
    setTextFormat(Qt::PlainText);
    // A static control's text sits at its top-left corner unless a style says otherwise.
    setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Without tracking, mouseMoveEvent would come only while a button is held, and a move after a
    // click would not restore the hover.
    setMouseTracking(true);
    TakeFonts();
}

// Must run while the label has its resting font: taken during a hover, the plain copy would be
// underlined too.
void CHyperLink::TakeFonts() {
    plainFont_ = font();
    underlinedFont_ = plainFont_;
    underlinedFont_.setUnderline(true);
}

CHyperLink::~CHyperLink() = default;

// Address and text each stand in for the other when empty. The fonts are taken before prepared_ is
// set, because FitToText no longer takes them afterwards.
void CHyperLink::PreSubclassWindow() {
    if (address_.isEmpty()) address_ = text();
    if (text().isEmpty()) setText(address_);

    TakeFonts();
    prepared_ = true;

    FitToText();
    LoadLinkCursor();
    setToolTip(address_);
    ApplyColour();
}

// The shown text stays as it is; only the target and the tooltip change.
void CHyperLink::SetLink(const QString& address) {
    address_ = address;
    if (!prepared_) return;
    FitToText();
    setToolTip(address_);
}

QColor CHyperLink::Background() const {
    // The window's own colour: a palette's button colour, lighter in a dark
    // one, would set the link on a strip of its own.
    return parentWidget() ? parentWidget()->palette().color(QPalette::Window)
                          : palette().color(QPalette::Window);
}

// Keeps the wanted colour if its contrast with the background reaches the minimum, and otherwise
// adapts the fallback to that background.
QColor CHyperLink::Readable(QColor wanted, QColor fallback) const {
    const QColor back = Background();
    if (res::ContrastRatio(wanted, back) >= res::kMinTextContrast) return wanted;
    // The palette's own colour, made readable where even that is not.
    return res::ReadableOn(back, fallback);
}

QColor CHyperLink::LinkColour() const {
    const QPalette& pal = parentWidget() ? parentWidget()->palette() : palette();
    return Readable(QColor(0, 0, 238), pal.color(QPalette::Link));
}

QColor CHyperLink::VisitedColour() const {
    const QPalette& pal = parentWidget() ? parentWidget()->palette() : palette();
    return Readable(QColor(85, 26, 139), pal.color(QPalette::LinkVisited));
}

QColor CHyperLink::HoverColour() const {
    // Red, darkened or lightened as far as the background needs.
    return Readable(QColor(255, 0, 0), QColor(255, 0, 0));
}

QColor CHyperLink::CurrentTextColour() const {
    if (pointerOver_) return HoverColour();
    return visited_ ? VisitedColour() : LinkColour();
}

void CHyperLink::ApplyColour() {
    // Setting the palette sends a palette change, which would come back here.
    applyingColour_ = true;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, CurrentTextColour());
    // paintEvent fills the label with the Button role, so the parent's window colour is stored
    // there.
    pal.setColor(QPalette::Button, Background());
    setPalette(pal);
    applyingColour_ = false;
}

void CHyperLink::changeEvent(QEvent* e) {
    // The desktop's palette changed (a dark or high-contrast theme chosen): the
    // link colours follow it.
    if (e->type() == QEvent::PaletteChange && !applyingColour_ && prepared_) ApplyColour();
    QLabel::changeEvent(e);
}

void CHyperLink::FitToText() {
    // Once prepared, the current font may be the hover one, so the stored pair is kept.
    if (!prepared_) TakeFonts();
    const QFontMetrics metrics(underlinedFont_);
    const QRect client = contentsRect();
    // The difference between the widget and its contents is the frame and margins, which the
    // text's size must be enlarged by.
    const int wantedWidth = metrics.horizontalAdvance(text()) + (width() - client.width());
    const int wantedHeight = metrics.height() + (height() - client.height());

    int x = geometry().x(), y = geometry().y(), w = width(), h = height();
    const Qt::Alignment align = alignment();
    if (align & Qt::AlignVCenter) {
        // Both edges move by the same amount, so the centre stays. With height 40 and 17 wanted,
        // dy is 11 and the height becomes 18: the odd pixel remains.
        const int dy = (h - wantedHeight) / 2;
        y += dy;
        h -= 2 * dy;
    } else {
        h = wantedHeight;
    }
    if (align & Qt::AlignHCenter) {
        const int dx = (w - wantedWidth) / 2;
        x += dx;
        w -= 2 * dx;
    } else if (align & Qt::AlignRight) {
        // The right edge stays put: from width 100 to 60, x moves right by 40.
        x += w - wantedWidth;
        w = wantedWidth;
    } else {
        w = wantedWidth;
    }
    // A template control may have been given a fixed size; the fitted size replaces it.
    if (minimumSize() == maximumSize()) setFixedSize(w, h);
    // Follows the fixed size, because setGeometry is held within the minimum and maximum.
    setGeometry(x, y, w, h);
}

void CHyperLink::LoadLinkCursor() {
    if (cursorLoaded_) return;
    setCursor(Qt::PointingHandCursor);
    cursorLoaded_ = true;
}

int CHyperLink::OpenLink(const QString& address, int showMode) {
    return OpenLinkWith(opener_, address.toStdString(), showMode);
}

void CHyperLink::ReportLinkError(int code) {
    if (ui_) {
        ui_->Message(LinkErrorMessage(code), res::ApplicationTitle().toStdString(),
                     platform::Buttons::Ok);
    }
}

void CHyperLink::SetPointerOver(bool over) {
    // Every mouse move arrives here; the font and palette are reset only on a real change.
    if (pointerOver_ == over) return;
    pointerOver_ = over;
    setFont(over ? underlinedFont_ : plainFont_);
    ApplyColour();
    update();
}

bool CHyperLink::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::Enter:
            SetPointerOver(true);
            break;
        case QEvent::Leave:
            SetPointerOver(false);
            break;
        default:
            break;
    }
    return QLabel::event(e);
}

void CHyperLink::OnClicked() {
    // Cleared first, or CurrentTextColour would keep giving the hover colour while the pointer
    // rests on the link.
    pointerOver_ = false;
    const int result = OpenLink(address_, kShowNormal);
    if (result > 32) {
        visited_ = true;
        ApplyColour();
        update();
    } else {
        // The resting colour is set before the message, so it is already in place while the user
        // reads it. Without a user interface, the beep is the only sign of failure.
        ApplyColour();
        QApplication::beep();
        ReportLinkError(result);
    }
}

void CHyperLink::mouseMoveEvent(QMouseEvent* e) {
    // A move after a click (which left the hover) underlines the link again.
    SetPointerOver(true);
    QLabel::mouseMoveEvent(e);
}

void CHyperLink::mousePressEvent(QMouseEvent* e) {
    // A static control reports its click when the button goes down.
    if (e->button() == Qt::LeftButton) {
        OnClicked();
        e->accept();
        return;
    }
    QLabel::mousePressEvent(e);
}

void CHyperLink::paintEvent(QPaintEvent* e) {
    {
        // The inner block ends this painter before QLabel opens its own on the same widget; two at
        // once are not allowed.
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Button));
    }
    QLabel::paintEvent(e);
}

}  // namespace varnix
