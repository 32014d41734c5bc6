#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui.h"

// Texts between the widgets and the rest of the program. Widgets hold Unicode;
// local paths are UTF-8; records and the server's texts are in its code page
// (platform/text.h says where each is converted).
namespace varnix::res {

// A text of the program (a record's field, the server's status, a message) as a
// widget shows it: well-formed UTF-8 as it is, anything else in the code page.
QString FromSystem(std::string_view text);

// A widget's text as a local UTF-8 text (a path chosen or typed).
std::string ToLocal(const QString& text);

// A local text (a path chosen, a name typed) as a record holds it, in the
// server's code page; one the code page cannot hold is told to the user, nullopt.
std::optional<std::string> ToRecordText(const std::string& local, platform::UserInterface& ui);

}  // namespace varnix::res
