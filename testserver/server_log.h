#pragma once

#include <string>
#include <string_view>

// The server log in the share: one line per event, each stamped with the time.
namespace varnix::testserver {

class EventLog {
  public:
    // The log file is relative (may be empty: no file) below the folder root,
    // and written only there; echo: also print each line to stdout.
    EventLog(std::string root, std::string relative, bool echo)
        : root_(std::move(root)), relative_(std::move(relative)), echo_(echo) {}

    // Appends "<timestamp>  <event>" with CR LF, in UTF-8 (bytes of event that
    // are not UTF-8 are taken as the code page); control characters in event
    // are shown as '?'. A log that cannot be written (also one replaced by a
    // link or a second name of another file) is skipped silently, so the
    // server keeps working.
    void Write(std::string_view timestamp, std::string_view event);

  private:
    std::string root_, relative_;
    bool echo_;
};

}  // namespace varnix::testserver
