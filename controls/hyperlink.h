#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <functional>
#include <optional>
#include <string>

namespace varnix {

namespace platform {
class UserInterface;
}

constexpr int kShowNormal = 1;  // show mode of a started browser

// How a link's address gets opened; every step can be replaced in tests.
struct LinkOpener {
    // The desktop's "open" of the address; above 32 is success.
    std::function<int(const std::string& address)> shellOpen;
    // The command line of the program registered for web pages (may hold
    // "%1"), or nullopt when none is; an empty function: none is.
    std::function<std::optional<std::string>()> pageCommand;
    // Starts a command line; above 31 is success, else an error code.
    std::function<int(const std::string& commandLine, int showMode)> start;
};

// platform::OpenAddress, which falls back to the desktop's browsers by itself.
LinkOpener DefaultLinkOpener();

// The command line that opens address with the registered program: the line is
// cut before the first quoted "%1", else before the first %1, else kept whole;
// then a space and the address follow.
std::string PageCommandLine(const std::string& registered, const std::string& address);

// The shell first; when it fails, the program registered for web pages; when
// there is none, the shell's own result. Above 32 means the address was opened.
int OpenLinkWith(const LinkOpener& opener, const std::string& address, int showMode);

// The text for a failed open's code, and the whole message shown for it.
std::string LinkErrorText(int code);
std::string LinkErrorMessage(int code);

// A static text turned into a web link: link colours, underlined while the
// pointer is over it, hand cursor, the address as tooltip, opened on a click.
class CHyperLink : public QLabel {
    Q_OBJECT
  public:
    explicit CHyperLink(QWidget* parent = nullptr);
    ~CHyperLink() override;

    // Prepares the control once it stands in its dialog with its template text:
    // takes the address from the text (or the text from the address), sets up
    // the fonts, fits the size, loads the cursor and makes the tooltip.
    void PreSubclassWindow();

    void SetLink(const QString& address);
    QString Link() const { return address_; }

    int OpenLink(const QString& address, int showMode = kShowNormal);
    void ReportLinkError(int code);
    void FitToText();
    void LoadLinkCursor();

    // Where messages go; without one, failures are not shown.
    void SetUserInterface(platform::UserInterface* ui) { ui_ = ui; }
    void SetOpener(LinkOpener opener) { opener_ = std::move(opener); }
    // The classic colours (blue, purple, red) where they can be read on the
    // palette's background; else the palette's own link colours, and the text
    // colour while the pointer is over the link (its underline still shows it).
    QColor LinkColour() const;
    QColor VisitedColour() const;
    QColor HoverColour() const;
    QColor CurrentTextColour() const;
    bool IsPointerOver() const { return pointerOver_; }
    bool IsVisited() const { return visited_; }
    bool HasLinkCursor() const { return cursorLoaded_; }
    // The click on the control.
    void OnClicked();

  protected:
    // Hover starts and ends with the pointer's enter and leave, which every
    // window system reports; the global pointer position is stale on Wayland.
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

  private:
    void ApplyColour();
    void TakeFonts();
    void SetPointerOver(bool over);
    // The colour wanted when it is readable on the background, else the fallback.
    QColor Readable(QColor wanted, QColor fallback) const;
    QColor Background() const;

    bool pointerOver_ = false;
    bool visited_ = false;
    QString address_;
    QFont underlinedFont_;
    QFont plainFont_;
    bool cursorLoaded_ = false;
    bool prepared_ = false;
    bool applyingColour_ = false;
    LinkOpener opener_;
    platform::UserInterface* ui_ = nullptr;
};

}  // namespace varnix
