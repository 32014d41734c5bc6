#pragma once

#include <string>
#include <utility>

#include "platform/ui.h"

namespace varnix::cli {

// The user of a command-line run: messages go to standard error as
// "Caption: text", questions are answered from the command's flags, file
// dialogs are cancelled.
class CliUi : public platform::UserInterface {
  public:
    // yes answers Yes/No questions (and Yes/No/Cancel with Yes; without it they
    // get No and Cancel); ok answers OK/Cancel questions with OK (else Cancel).
    // okFlag names the flag that gives ok: an OK/Cancel question answered
    // Cancel says that it would answer OK.
    CliUi(bool yes, bool ok, std::string okFlag = {})
        : yes_(yes), ok_(ok), okFlag_(std::move(okFlag)) {}

    platform::Answer Message(const std::string& text, const std::string& caption,
                             platform::Buttons buttons) override;

    // Whether a message with the caption "Error" has been shown.
    bool ShowedError() const { return errors_ > 0; }

  private:
    bool yes_;
    bool ok_;
    std::string okFlag_;
    int errors_ = 0;
};

}  // namespace varnix::cli
