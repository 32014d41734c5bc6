/*
 * Answers questions about the machine and its processes from environment variables, /etc and
 * /proc: the data folder, the computer's name and id, and whether a process still runs.
 * ProcessTag() writes a process as number, start time and boot; ProcessIsGone() checks such a text
 * with IsProcessTag() and compares it with what the system says now.
 */
#include "platform/system.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/profile.h"

namespace varnix::platform {

std::string RegistryKeyFile() {
    const char* env = std::getenv("VARNIX_REGISTRY");
    return env && *env ? env : "/etc/varnix/registry.ini";
}

std::optional<std::string> ReadRegistryDataPath() {
    const ProfileSnapshot registry = ProfileSnapshot::Load(RegistryKeyFile());
    const std::optional<std::string_view> value =
        registry.Find("HKEY_LOCAL_MACHINE\\Software\\Corvane\\Varnix", "DataPath");
    // The registry holds at most 260 bytes with the terminator.
    if (!value || value->size() + 1 > 260) return std::nullopt;
    return std::string(*value);
}

SampleFolder FindSampleFolder(const std::string& fileName) {
    const std::string keyFile = RegistryKeyFile();
    // An existing key file settles the matter: if its DataPath is missing, empty or too long, the
    // result is an error and the package folders are not searched. Whether fileName lies in the
    // DataPath folder isn't checked here.
    if (EntryExists(keyFile)) {
        const std::optional<std::string> dataPath = ReadRegistryDataPath();
        if (dataPath && !dataPath->empty()) return {dataPath, ""};
        return {std::nullopt, "The key file " + keyFile +
                                  " names no data folder: it needs a DataPath of at most 259 "
                                  "bytes in [HKEY_LOCAL_MACHINE\\Software\\Corvane\\Varnix]."};
    }
    const char* env = std::getenv("XDG_DATA_DIRS");
    std::istringstream dirs(env && *env ? env : "/usr/local/share:/usr/share");
    std::string searched;
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (dir.empty()) continue;
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        const std::string folder = dir + "/varnix/";
        if (EntryExists(folder + fileName)) return {folder, ""};
        searched += (searched.empty() ? "" : ", ") + folder;
    }
    return {std::nullopt, fileName + " is in none of " + searched + ", and there is no key file " +
                              keyFile + " to name another data folder."};
}

std::optional<std::string> ComputerName() {
    if (const char* env = std::getenv("VARNIX_COMPUTERNAME"); env && *env) return std::string(env);
    // Filled with zeros and one byte longer than gethostname() is told, so the name is terminated
    // even if it was cut.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !*host) return std::nullopt;
    std::string name(host);
    // "pc7.lan" gives "pc7"; without a dot find() gives npos and the whole name stays.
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
    // A name may hold ")" too, hence the search from the right: in "42 (a) b) S 1" it finds the
    // one before S. What follows starts with field 3, so the count below starts at 3.
    if (close == std::string::npos) return {};
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22) return field;
    return {};
}

}  // namespace

// If the start time or the boot can't be read, the text has fewer than three words; IsProcessTag()
// then rejects it and ProcessIsGone() says false.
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
    // Compared first, as process numbers and start times mean nothing in another boot.
    if (boot != BootId()) return true;
    // Signal 0 only tests for existence. Only ESRCH proves the process gone; EPERM means it runs
    // under another user.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
    const std::string now = StartTime(pid);
    // Another start time means the number was given to a new process. An unknown one proves
    // nothing, so the process counts as running.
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
