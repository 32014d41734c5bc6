/*
 * Converts texts between the widgets' QString and the program's byte strings, leaving the code
 * page work to the platform functions.
 */
#include "res/system_text.h"

#include "platform/text.h"

namespace varnix::res {

QString FromSystem(std::string_view text) {
    // Held in a variable because the QString is decoded from its bytes, by length and not up to a
    // NUL.
    const std::string utf8 = platform::ToUtf8(text);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToLocal(const QString& text) { return text.toUtf8().toStdString(); }

std::optional<std::string> ToRecordText(const std::string& local, platform::UserInterface& ui) {
    std::optional<std::string> held = platform::ToCodePage(local);
    // The user is told here, so a caller that gets nullopt need not report it again.
    if (!held) ui.Message(platform::OutsideCodePageMessage(local), "Error", platform::Buttons::Ok);
    return held;
}

}  // namespace varnix::res
