#include "testserver/server_log.h"

#include <iostream>

#include "platform/contained.h"
#include "platform/text.h"

namespace varnix::testserver {

void EventLog::Write(std::string_view timestamp, std::string_view event) {
    // Events quote local names (UTF-8) and request texts (the code page, such as
    // a missing file's path): the log is UTF-8 throughout.
    std::string line = std::string(timestamp) + "  " + platform::TerminalText(event);
    // A log line that cannot be written must not stop the server.
    if (!relative_.empty()) (void)platform::AppendFileBelow(root_, relative_, line + "\r\n");
    if (echo_) std::cout << line << std::endl;
}

}  // namespace varnix::testserver
