#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Desktop notifications through the session's notification service
// (org.freedesktop.Notifications on the D-Bus session bus).
namespace varnix::platform {

enum class Urgency : std::uint8_t { Low = 0, Normal = 1, Critical = 2 };

struct Notification {
    std::string summary;
    std::string body;  // plain text: the service's markup characters are escaped
    Urgency urgency = Urgency::Normal;
    std::vector<std::pair<std::string, std::string>> actions;  // key, label
    std::string appIcon;                                       // an icon name of the theme
    std::string desktopEntry;  // the program's desktop entry, without ".desktop"
};

struct ActionInvoked {
    std::uint32_t id = 0;
    std::string key;
};

class Notifier {
  public:
    virtual ~Notifier() = default;
    // The service's id of the notification, or nullopt with error set.
    virtual std::optional<std::uint32_t> Notify(const Notification& notification,
                                                std::string& error) = 0;
    // Waits at most ms for the actions the user chose; returns those that came.
    virtual std::vector<ActionInvoked> WaitForActions(int ms) = 0;
};

// The notifier of the session bus; nullptr with error set when there is no bus.
// A process holds at most one: its end releases libdbus altogether.
class SessionNotifier : public Notifier {
  public:
    static std::unique_ptr<SessionNotifier> Connect(std::string& error);
    ~SessionNotifier() override;

    // Asks for a well-known name on the bus. True when this process owns it;
    // false while another does (this one is queued and gets it when that one
    // goes: Owned() then turns true after a WaitForActions).
    bool RequestName(const std::string& name, std::string& error);
    bool Owned() const { return owned_; }
    // False once the bus has gone away.
    bool Connected() const { return connected_; }

    std::optional<std::uint32_t> Notify(const Notification& notification,
                                        std::string& error) override;
    std::vector<ActionInvoked> WaitForActions(int ms) override;

  private:
    struct Connection;
    explicit SessionNotifier(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> connection_;
    std::string name_;
    bool owned_ = false;
    bool connected_ = true;
};

// summary and body with the service's markup characters (& < >) escaped.
std::string EscapeNotificationMarkup(const std::string& text);

}  // namespace varnix::platform
