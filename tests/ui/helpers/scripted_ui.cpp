/*
 * Each call logs its arguments before it takes the front of a queue, so a dialog is recorded even
 * when nothing was scripted for it. The file dialogs all draw through NextFile from one queue, so
 * paths must be queued in the order the tested code opens its dialogs, whatever their kind.
 */
#include "helpers/scripted_ui.h"

namespace varnix::testing {

using platform::Answer;
using platform::Buttons;

Answer ScriptedUi::Message(const std::string& text, const std::string& caption, Buttons buttons) {
    messages_.push_back({text, caption, buttons});
    if (!answers_.empty()) {
        // The answer is not checked against the buttons: a queued No is returned even for an OK
        // box.
        const Answer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::YesNo:
            return Answer::No;
        case Buttons::OkCancel:
        case Buttons::YesNoCancel:
            break;
    }
    return Answer::Cancel;
}

std::optional<std::string> ScriptedUi::NextFile() {
    if (files_.empty()) return std::nullopt;
    // The front may itself be nullopt, and it is popped like a path: with nullopt and then "a.txt"
    // queued, the first dialog is cancelled and the second gets "a.txt".
    std::optional<std::string> path = std::move(files_.front());
    files_.pop_front();
    return path;
}

std::optional<std::string> ScriptedUi::OpenFileName(const std::string& title,
                                                    const std::string& filter) {
    fileDialogs_.push_back({FileAsked::Open, title, filter});
    return NextFile();
}

std::optional<std::string> ScriptedUi::OpenFileNameAt(const std::string& title,
                                                      const std::string& filter,
                                                      const std::string& initialPath) {
    fileDialogs_.push_back({FileAsked::Open, title, filter, initialPath});
    return NextFile();
}

std::optional<std::string> ScriptedUi::SaveFileName(const std::string& initialName,
                                                    const std::string& filter) {
    fileDialogs_.push_back({FileAsked::Save, initialName, filter});
    return NextFile();
}

std::optional<std::string> ScriptedUi::ChooseFolder(const std::string& title) {
    fileDialogs_.push_back({FileAsked::Folder, title, ""});
    return NextFile();
}

void ScriptedUi::Clear() {
    answers_.clear();
    files_.clear();
    messages_.clear();
    fileDialogs_.clear();
}

}  // namespace varnix::testing
