#include "platform/system.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/profile.h"

namespace varnix::platform {

std::optional<std::string> ReadRegistryDataPath() {
    const char* env = std::getenv("VARNIX_REGISTRY");
    const std::string file = env && *env ? env : "/etc/varnix/registry.ini";
    const ProfileSnapshot registry = ProfileSnapshot::Load(file);
    const std::optional<std::string_view> value =
        registry.Find("HKEY_LOCAL_MACHINE\\Software\\Corvane\\Varnix", "DataPath");
    // The registry holds at most 260 bytes with the terminator.
    if (!value || value->size() + 1 > 260) return std::nullopt;
    return std::string(*value);
}

std::optional<std::string> ComputerName() {
    if (const char* env = std::getenv("VARNIX_COMPUTERNAME"); env && *env) return std::string(env);
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !*host) return std::nullopt;
    std::string name(host);
    return name.substr(0, name.find('.'));
}

namespace {

std::string BootId() {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    in >> id;
    return id;
}

// Field 22 of /proc/PID/stat, in clock ticks since the boot; empty when unknown.
std::string StartTime(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The command name, in parentheses, may hold blanks: count from its end.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22) return field;
    return {};
}

}  // namespace

std::string ProcessTag() {
    const long pid = static_cast<long>(::getpid());
    return std::to_string(pid) + " " + StartTime(pid) + " " + BootId();
}

bool IsProcessTag(const std::string& text) {
    std::istringstream fields(text);
    std::string pid, started, boot, more;
    if (!(fields >> pid >> started >> boot) || fields >> more) return false;
    const auto digits = [](const std::string& field, std::size_t most) {
        return field.size() <= most && field.find_first_not_of("0123456789") == std::string::npos;
    };
    // A number beyond a pid_t would name every process, or none, to kill().
    return digits(pid, 9) && std::stol(pid) > 0 && digits(started, 20);
}

bool ProcessIsGone(const std::string& tag) {
    if (!IsProcessTag(tag)) return false;
    std::istringstream fields(tag);
    long pid = 0;
    std::string started, boot;
    fields >> pid >> started >> boot;
    if (boot != BootId()) return true;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
    const std::string now = StartTime(pid);
    return !now.empty() && now != started;
}

std::string MachineId() {
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(file);
        std::string id;
        if (in >> id) return id;
    }
    return {};
}

}  // namespace varnix::platform
