#include "testserver/server_log.h"

#include <fstream>
#include <iostream>

#include "testserver/request_parser.h"

namespace varnix::testserver {

void EventLog::Write(std::string_view timestamp, std::string_view event) {
    std::string line = std::string(timestamp) + "  " + Printable(event);
    if (!path_.empty()) {
        std::ofstream out(path_, std::ios::binary | std::ios::app);
        if (out) out << line << "\r\n";
    }
    if (echo_) std::cout << line << std::endl;
}

}  // namespace varnix::testserver
