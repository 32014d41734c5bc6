#pragma once

#include <optional>
#include <string>

namespace varnix::platform {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

// Every message box, question and file dialog goes through this one interface:
// the window program answers with Qt, the CLI from its flags, tests from a script.
class UserInterface {
  public:
    virtual ~UserInterface() = default;
    // caption is one of "Error", "Warning", "Alert", "Not a Varnix Server", or
    // the program's title (shown as a warning).
    virtual Answer Message(const std::string& text, const std::string& caption,
                           Buttons buttons) = 0;
    // A Yes/No question whose safe answer is No: Return alone does not say Yes.
    virtual Answer AskDefaultNo(const std::string& text, const std::string& caption) {
        return Message(text, caption, Buttons::YesNo);
    }
    // File dialogs: nullopt when the user cancels.
    virtual std::optional<std::string> OpenFileName(const std::string& title,
                                                    const std::string& filter) {
        (void)title, (void)filter;
        return std::nullopt;
    }
    // The same, its name box starting with initialPath.
    virtual std::optional<std::string> OpenFileNameAt(const std::string& title,
                                                      const std::string& filter,
                                                      const std::string& initialPath) {
        (void)initialPath;
        return OpenFileName(title, filter);
    }
    virtual std::optional<std::string> SaveFileName(const std::string& initialName,
                                                    const std::string& filter) {
        (void)initialName, (void)filter;
        return std::nullopt;
    }
    virtual std::optional<std::string> ChooseFolder(const std::string& title) {
        (void)title;
        return std::nullopt;
    }
};

}  // namespace varnix::platform
