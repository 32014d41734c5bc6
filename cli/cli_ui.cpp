/*
 * Answers the program's questions from the flags of the command line and turns its messages into
 * lines written through Fail. Message picks the answer by the kind of buttons and remembers the
 * last refusal for Declined; the exchange itself is shown only while the file-wide showAnswers
 * switch is on.
 */
#include "cli/cli_ui.h"

#include <iostream>

#include "cli/common.h"

namespace varnix::cli {

namespace {

bool showAnswers = false;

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

void ShowAnswers(bool show) { showAnswers = show; }

platform::Answer CliUi::Message(const std::string& text, const std::string& caption,
                                platform::Buttons buttons) {
    platform::Answer answer = platform::Answer::Ok;
    switch (buttons) {
        case platform::Buttons::Ok:
            // The match is exact and only counts: the text is reported the same way under any
            // caption.
            if (caption == "Error") ++errors_;
            Fail(text);
            return answer;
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
    // Plain messages have returned above, so they leave the remembered refusal alone, as does a
    // later yes.
    if (answer == platform::Answer::No || answer == platform::Answer::Cancel) declined_ = buttons;
    if (showAnswers) Fail(text + " (answered " + AnswerName(answer) + ")");
    return answer;
}

}  // namespace varnix::cli
