#include "cli/cli_ui.h"

#include <iostream>

#include "cli/common.h"
#include "platform/text.h"

namespace varnix::cli {

namespace {

const char* AnswerName(platform::Answer answer) {
    switch (answer) {
        case platform::Answer::Ok:
            return "OK";
        case platform::Answer::Cancel:
            return "Cancel";
        case platform::Answer::Yes:
            return "Yes";
        case platform::Answer::No:
            return "No";
    }
    return "";
}

}  // namespace

platform::Answer CliUi::Message(const std::string& text, const std::string& caption,
                                platform::Buttons buttons) {
    if (caption == "Error") ++errors_;
    // Messages carry names from job files and the share.
    const std::string shown = caption == "Error" ? WithAccessProblem(text) : text;
    std::cerr << caption << ": " << platform::TerminalText(shown, "\n") << "\n";
    platform::Answer answer = platform::Answer::Ok;
    switch (buttons) {
        case platform::Buttons::Ok:
            return answer;  // nothing to choose: no answer line
        case platform::Buttons::OkCancel:
            answer = ok_ ? platform::Answer::Ok : platform::Answer::Cancel;
            break;
        case platform::Buttons::YesNo:
            answer = yes_ ? platform::Answer::Yes : platform::Answer::No;
            break;
        case platform::Buttons::YesNoCancel:
            // Without a yes, the answer that changes nothing.
            answer = yes_ ? platform::Answer::Yes : platform::Answer::Cancel;
            break;
    }
    std::cerr << "  (answered " << AnswerName(answer);
    if (buttons == platform::Buttons::OkCancel && answer == platform::Answer::Cancel &&
        !okFlag_.empty())
        std::cerr << "; " << okFlag_ << " answers OK";
    std::cerr << ")\n";
    return answer;
}

}  // namespace varnix::cli
