#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui.h"

class QWidget;

namespace varnix {

// The window program's answers: message boxes and file dialogs, each made a
// child of the window the user is working in, so a window manager (Wayland's
// above all) keeps it above that window and never lets a click bury it.
class QtUserInterface : public platform::UserInterface {
  public:
    explicit QtUserInterface(QWidget* owner = nullptr);

    void SetOwner(QWidget* owner);
    QWidget* Owner() const { return owner_; }
    // The parent of the next box or file dialog: the topmost modal window (a
    // dialog opened over the owner asks for itself), else the owner, else the
    // active window, else null when the program shows no window.
    QWidget* Parent() const;

    // The icon follows the caption: "Error" a stop sign, "Warning" and "Not a
    // Varnix Server" an exclamation mark, "Alert" and any other question
    // (buttons Yes/No...) a question mark, everything else information.
    // Closing the box without a button answers Cancel when there is one, else No
    // for Yes/No, else OK.
    platform::Answer Message(const std::string& text, const std::string& caption,
                             platform::Buttons buttons) override;
    platform::Answer AskDefaultNo(const std::string& text, const std::string& caption) override;
    // The file must exist.
    std::optional<std::string> OpenFileName(const std::string& title,
                                            const std::string& filter) override;
    std::optional<std::string> OpenFileNameAt(const std::string& title, const std::string& filter,
                                              const std::string& initialPath) override;
    // Several files of one folder; empty when cancelled.
    std::vector<std::string> OpenFileNames(const std::string& title, const std::string& filter);
    // No extension is added to a name typed without one; an existing file is
    // replaced without a question.
    std::optional<std::string> SaveFileName(const std::string& initialName,
                                            const std::string& filter) override;
    std::optional<std::string> ChooseFolder(const std::string& title) override;

    // "Description|pattern;pattern|Description|pattern" (a trailing "|" or "||"
    // allowed) as Qt filters: "Description (pattern pattern)"; a description
    // that already ends with its patterns in brackets is kept as it is.
    static QString ToQtFilter(const std::string& filter);

  private:
    platform::Answer Show(const std::string& text, const std::string& caption,
                          platform::Buttons buttons, bool defaultNo);
    QPointer<QWidget> owner_;
};

}  // namespace varnix
