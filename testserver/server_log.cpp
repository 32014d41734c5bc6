#include "testserver/server_log.h"

#include <iostream>

#include "platform/contained.h"
#include "testserver/request_parser.h"

namespace varnix::testserver {

void EventLog::Write(std::string_view timestamp, std::string_view event) {
    std::string line = std::string(timestamp) + "  " + Printable(event);
    if (!relative_.empty()) platform::AppendFileBelow(root_, relative_, line + "\r\n");
    if (echo_) std::cout << line << std::endl;
}

}  // namespace varnix::testserver
