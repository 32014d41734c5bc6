#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace varnix::testing {

// Records every message and file dialog and answers from queues, so widget
// tests can drive code that asks the user.
class ScriptedUi : public platform::UserInterface {
  public:
    struct Shown {
        std::string text;
        std::string caption;
        platform::Buttons buttons;
    };
    struct FileAsked {
        enum Kind { Open, Save, Folder } kind;
        std::string titleOrName;       // the title, or the initial name of a save
        std::string filter;            // empty for a folder
        std::string initialPath = {};  // where an open dialog started, when it was given
    };

    // Answers for Message, in order. With the queue empty: Ok for an OK box,
    // Cancel where there is a Cancel, No for Yes/No.
    void QueueAnswer(platform::Answer answer) { answers_.push_back(answer); }
    // Answers for the file dialogs, shared by all three kinds, in order; nullopt
    // is a cancel. With the queue empty the dialogs are cancelled.
    void QueueFile(std::optional<std::string> path) { files_.push_back(std::move(path)); }

    platform::Answer Message(const std::string& text, const std::string& caption,
                             platform::Buttons buttons) override;
    std::optional<std::string> OpenFileName(const std::string& title,
                                            const std::string& filter) override;
    std::optional<std::string> OpenFileNameAt(const std::string& title, const std::string& filter,
                                              const std::string& initialPath) override;
    std::optional<std::string> SaveFileName(const std::string& initialName,
                                            const std::string& filter) override;
    std::optional<std::string> ChooseFolder(const std::string& title) override;

    const std::vector<Shown>& Messages() const { return messages_; }
    const std::vector<FileAsked>& FileDialogs() const { return fileDialogs_; }
    // The text of the last message, "" when none.
    std::string LastText() const { return messages_.empty() ? "" : messages_.back().text; }
    std::size_t PendingAnswers() const { return answers_.size(); }
    void Clear();

  private:
    std::optional<std::string> NextFile();

    std::deque<platform::Answer> answers_;
    std::deque<std::optional<std::string>> files_;
    std::vector<Shown> messages_;
    std::vector<FileAsked> fileDialogs_;
};

}  // namespace varnix::testing
