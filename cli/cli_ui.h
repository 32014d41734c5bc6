#pragma once

#include <optional>

#include "platform/ui.h"

namespace varnix::cli {

// The user of a command-line run: messages go to standard error as "varnix:
// text", questions are answered from the command's flags, file dialogs are
// cancelled. A question and its answer are shown only with --verbose: a
// question answered No or Cancel stops what asked it, and the command says
// why in its own words (Declined).
class CliUi : public platform::UserInterface {
  public:
    // yes answers Yes/No questions (and Yes/No/Cancel with Yes; without it they
    // get No and Cancel); ok answers OK/Cancel questions with OK (else Cancel).
    CliUi(bool yes, bool ok) : yes_(yes), ok_(ok) {}

    platform::Answer Message(const std::string& text, const std::string& caption,
                             platform::Buttons buttons) override;

    // Whether a message with the caption "Error" has been shown.
    bool ShowedError() const { return errors_ > 0; }
    // The kind of the last question answered No or Cancel; nullopt when none was.
    std::optional<platform::Buttons> Declined() const { return declined_; }

  private:
    bool yes_;
    bool ok_;
    int errors_ = 0;
    std::optional<platform::Buttons> declined_;
};

// --verbose: the questions answered for the user are shown with their answers.
void ShowAnswers(bool show);

}  // namespace varnix::cli
