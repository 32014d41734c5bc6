#pragma once

#include <string>
#include <string_view>

// The server log in the share: one line per event, each stamped with the time.
namespace varnix::testserver {

class EventLog {
  public:
    // path: the local path of the log file; echo: also print each line to stdout.
    EventLog(std::string path, bool echo) : path_(std::move(path)), echo_(echo) {}

    // Appends "<timestamp>  <event>" with CR LF; control characters in event
    // are shown as '?'. A log that cannot be written is skipped silently, so
    // the server keeps working.
    void Write(std::string_view timestamp, std::string_view event);

  private:
    std::string path_;
    bool echo_;
};

}  // namespace varnix::testserver
