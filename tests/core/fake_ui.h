#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace varnix::test {

// A scripted user: records every message and dialog, answers from queues.
// An unscripted message gets the answer that changes nothing: OK for a plain
// message, else Cancel or No. An unscripted file dialog is cancelled.
class FakeUi : public platform::UserInterface {
  public:
    struct Shown {
        std::string text;
        std::string caption;
        platform::Buttons buttons;
    };
    struct Dialog {
        std::string kind;      // "open", "save" or "folder"
        std::string argument;  // the title or the initial name
        std::string filter;
    };

    std::vector<Shown> messages;
    std::vector<Dialog> dialogs;
    std::deque<platform::Answer> answers;
    std::deque<std::optional<std::string>> fileNames;  // for every kind of file dialog

    platform::Answer Message(const std::string& text, const std::string& caption,
                             platform::Buttons buttons) override {
        messages.push_back({text, caption, buttons});
        if (!answers.empty()) {
            const platform::Answer answer = answers.front();
            answers.pop_front();
            return answer;
        }
        switch (buttons) {
            case platform::Buttons::Ok:
                return platform::Answer::Ok;
            case platform::Buttons::YesNo:
                return platform::Answer::No;
            default:
                return platform::Answer::Cancel;
        }
    }

    std::optional<std::string> OpenFileName(const std::string& title,
                                            const std::string& filter) override {
        return Next({"open", title, filter});
    }
    std::optional<std::string> SaveFileName(const std::string& initialName,
                                            const std::string& filter) override {
        return Next({"save", initialName, filter});
    }
    std::optional<std::string> ChooseFolder(const std::string& title) override {
        return Next({"folder", title, ""});
    }

    // The texts of the messages, in order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Shown& m : messages) texts.push_back(m.text);
        return texts;
    }

  private:
    std::optional<std::string> Next(Dialog dialog) {
        dialogs.push_back(std::move(dialog));
        if (fileNames.empty()) return std::nullopt;
        std::optional<std::string> name = fileNames.front();
        fileNames.pop_front();
        return name;
    }
};

}  // namespace varnix::test
