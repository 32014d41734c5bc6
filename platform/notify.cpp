/*
 * Sends desktop notifications over the D-Bus session bus and collects the buttons the user presses
 * on them. Connect() opens a connection and subscribes to the action signal, and the notifier it
 * returns then serves RequestName(), Notify() and WaitForActions() over that one connection.
 * Signals that arrive while another call blocks stay in libdbus's queue until WaitForActions()
 * drains it, so a caller must keep calling that to see button presses and changes of name
 * ownership. Small wrapper structs release the libdbus errors, messages and connection on every
 * return path.
 */
#include "platform/notify.h"

#include <dbus/dbus.h>

namespace varnix::platform {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kObject = "/org/freedesktop/Notifications";
constexpr int kCallTimeoutMs = 5000;

// libdbus needs an error initialised before use and still unset when it is passed to a call, so
// each function makes its own.
struct Error {
    DBusError error;
    Error() { dbus_error_init(&error); }
    ~Error() { dbus_error_free(&error); }
    std::string Text(const char* what) const {
        return std::string(what) + ": " +
               (dbus_error_is_set(&error) ? error.message : "no answer from the session bus");
    }
};

struct Message {
    DBusMessage* message;
    ~Message() {
        if (message) dbus_message_unref(message);
    }
};

void AppendString(DBusMessageIter* iter, const std::string& text) {
    const char* value = text.c_str();
    dbus_message_iter_append_basic(iter, DBUS_TYPE_STRING, &value);
}

// T must have exactly the width that type names, as libdbus reads the value through its address:
// an unsigned char for a byte, a const char* for a string. The containers nest as entry, then
// variant, and must be closed in the reverse order.
template <typename T>
void AppendHint(DBusMessageIter* dict, const char* key, int type, const char* signature, T value) {
    DBusMessageIter entry, variant;
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
    dbus_message_iter_append_basic(&variant, type, &value);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(dict, &entry);
}

}  // namespace

// One pass over the input, so the "&" of an entity just written is not escaped again: "a<b&c"
// becomes "a&lt;b&amp;c".
std::string EscapeNotificationMarkup(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

struct SessionNotifier::Connection {
    DBusConnection* bus = nullptr;
    ~Connection() {
        if (!bus) return;
        // A private connection must be closed before its last reference goes; libdbus does not do
        // it on unref.
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    }
};

SessionNotifier::SessionNotifier(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

SessionNotifier::~SessionNotifier() {
    // The connection has to be gone before dbus_shutdown(), which requires that no libdbus object
    // is still in use.
    connection_.reset();
    // What libdbus keeps for the process: the program holds one notifier only,
    // and a leak checker at exit sees nothing left.
    dbus_shutdown();
}

std::unique_ptr<SessionNotifier> SessionNotifier::Connect(std::string& error) {
    Error failure;
    auto connection = std::make_unique<Connection>();
    connection->bus = dbus_bus_get_private(DBUS_BUS_SESSION, &failure.error);
    if (!connection->bus) {
        error = failure.Text("cannot reach the session bus");
        return nullptr;
    }
    // By default libdbus ends the process when a bus connection drops; with this off,
    // WaitForActions() gets to record the loss in connected_.
    dbus_connection_set_exit_on_disconnect(connection->bus, FALSE);
    // Passing an error makes this call wait for the bus's answer, so a refused rule shows up here.
    // The name signals need no rule, since the bus addresses them to this connection directly.
    dbus_bus_add_match(connection->bus,
                       "type='signal',interface='org.freedesktop.Notifications',"
                       "member='ActionInvoked'",
                       &failure.error);
    if (dbus_error_is_set(&failure.error)) {
        error = failure.Text("cannot follow the notification service");
        return nullptr;
    }
    return std::unique_ptr<SessionNotifier>(new SessionNotifier(std::move(connection)));
}

// False with error untouched means the name has another owner and this connection is queued for
// it; false with error set means the request itself failed.
bool SessionNotifier::RequestName(const std::string& name, std::string& error) {
    Error failure;
    name_ = name;
    // Without DBUS_NAME_FLAG_DO_NOT_QUEUE: a second agent waits in line.
    const int reply = dbus_bus_request_name(connection_->bus, name.c_str(), 0, &failure.error);
    if (reply < 0) {
        error = failure.Text(("cannot ask for the name " + name).c_str());
        return false;
    }
    owned_ = reply == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER ||
             reply == DBUS_REQUEST_NAME_REPLY_ALREADY_OWNER;
    return owned_;
}

std::optional<std::uint32_t> SessionNotifier::Notify(const Notification& notification,
                                                     std::string& error) {
    Message call{dbus_message_new_method_call(kService, kObject, kService, "Notify")};
    if (!call.message) {
        error = "out of memory";
        return std::nullopt;
    }
    DBusMessageIter args, list, dict;
    dbus_message_iter_init_append(call.message, &args);
    AppendString(&args, "Varnix");
    // Zero asks for a new notification instead of replacing a shown one.
    const dbus_uint32_t replaces = 0;
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces);
    AppendString(&args, notification.appIcon);
    AppendString(&args, notification.summary);
    AppendString(&args, EscapeNotificationMarkup(notification.body));
    // Keys and labels alternate in one flat array, so two actions give four strings. The array is
    // written even when empty, because the method's signature is fixed.
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &list);
    for (const auto& [key, label] : notification.actions) {
        AppendString(&list, key);
        AppendString(&list, label);
    }
    dbus_message_iter_close_container(&args, &list);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    AppendHint(&dict, "urgency", DBUS_TYPE_BYTE, "y",
               static_cast<unsigned char>(notification.urgency));
    if (!notification.desktopEntry.empty())
        AppendHint(&dict, "desktop-entry", DBUS_TYPE_STRING, "s",
                   notification.desktopEntry.c_str());
    dbus_message_iter_close_container(&args, &dict);
    // -1 leaves the display time to the notification service.
    const dbus_int32_t expire = -1;
    dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &expire);

    Error failure;
    Message reply{dbus_connection_send_with_reply_and_block(connection_->bus, call.message,
                                                            kCallTimeoutMs, &failure.error)};
    dbus_uint32_t id = 0;
    // An error reply comes back as null with failure set, and the short circuit then keeps that
    // set error from being passed to a second call.
    if (!reply.message || !dbus_message_get_args(reply.message, &failure.error, DBUS_TYPE_UINT32,
                                                 &id, DBUS_TYPE_INVALID)) {
        error = failure.Text("the notification service did not take the notification");
        return std::nullopt;
    }
    return id;
}

std::vector<ActionInvoked> SessionNotifier::WaitForActions(int ms) {
    std::vector<ActionInvoked> actions;
    DBusConnection* bus = connection_->bus;
    // Empties the queue and tells whether it held any message at all, not only an action.
    auto take = [&] {
        bool any = false;
        while (DBusMessage* raw = dbus_connection_pop_message(bus)) {
            Message message{raw};
            any = true;
            Error failure;
            if (dbus_message_is_signal(raw, kService, "ActionInvoked")) {
                dbus_uint32_t id = 0;
                const char* key = nullptr;
                if (dbus_message_get_args(raw, &failure.error, DBUS_TYPE_UINT32, &id,
                                          DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID))
                    actions.push_back({id, key});
            } else if (dbus_message_is_signal(raw, DBUS_INTERFACE_DBUS, "NameAcquired") ||
                       dbus_message_is_signal(raw, DBUS_INTERFACE_DBUS, "NameLost")) {
                // This is how a queued instance learns that it has become the owner: owned_ turns
                // true on NameAcquired and false on NameLost, for the requested name only.
                const char* name = nullptr;
                if (dbus_message_get_args(raw, &failure.error, DBUS_TYPE_STRING, &name,
                                          DBUS_TYPE_INVALID) &&
                    name_ == name)
                    owned_ = dbus_message_is_signal(raw, DBUS_INTERFACE_DBUS, "NameAcquired");
            }
        }
        return any;
    };
    // The queue comes first, since waiting on the socket could sleep through ms while messages
    // already read lie there.
    if (take()) return actions;
    if (!dbus_connection_read_write(bus, ms)) {
        connected_ = false;
        return actions;
    }
    // An empty result need not mean that ms has passed: a name signal or any other message also
    // ends the wait.
    take();
    return actions;
}

}  // namespace varnix::platform
