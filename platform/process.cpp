/*
 * Sweeps up temporary files left by earlier runs and sets how the process meets certain signals.
 * RemoveStaleTemporaries works out folders and name patterns, and RemoveOld applies them along
 * with the checks on type, owner and age. The interrupt handler and Interrupted share one flag,
 * which is never cleared, so long work has to poll it after NoteInterrupts has run.
 */
#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string_view>

#include "platform/files.h"
#include "platform/opener.h"
#include "platform/profile.h"

namespace varnix::platform {

namespace {

// Removes the entries of folder whose name matches and that are regular
// files of this user, unchanged for at least age; with onlyUnheld, only those
// that no process holds a lock on.
int RemoveOld(const std::string& folder, const std::function<bool(const std::string&)>& matches,
              std::chrono::seconds age, bool onlyUnheld = false) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!matches(name)) continue;
        struct stat st {};
        // Not following links makes a symbolic link show as itself, so the regular-file test below
        // skips it.
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        // A modification time in the future gives a negative difference, so that file stays.
        if (now - st.st_mtime < age.count()) continue;
        if (onlyUnheld) {
            // Unlinked while the lock is ours, so its owner cannot come back to it.
            const int fd = ::openat(::dirfd(dir), name.c_str(),
                                    O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (fd < 0) continue;
            // A lock held elsewhere makes this fail at once instead of waiting; the file is then
            // kept.
            const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            if (free && ::unlinkat(::dirfd(dir), name.c_str(), 0) == 0) ++removed;
            ::close(fd);
            continue;
        }
        if (::unlinkat(::dirfd(dir), name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool IsAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

namespace {

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int signal) {
    // Any of the three signals counts as the second. The raised one stays blocked until this
    // handler returns, then takes its default action.
    if (interrupted) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    interrupted = 1;
}

}  // namespace

void NoteInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    // Restartable system calls resume after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

bool Interrupted() { return interrupted != 0; }

int RemoveStaleTemporaries(const std::string& settingsPath, std::chrono::seconds settingsAge,
                           std::chrono::seconds requestAge, std::chrono::seconds viewAge) {
    int removed = 0;
    const std::string settings = ProfileLocalPath(settingsPath);
    const std::size_t slash = settings.rfind('/');
    // An empty settingsPath maps to the bare configuration folder, which ends in "/": there is no
    // file name to build a prefix from.
    if (slash != std::string::npos && slash + 1 < settings.size()) {
        // Written as "." + name + ".tmp" + a random suffix, then renamed.
        const std::string prefix = "." + settings.substr(slash + 1) + ".tmp";
        removed += RemoveOld(
            settings.substr(0, slash + 1),
            [&](const std::string& name) {
                // For app.ini the prefix is ".app.ini.tmp"; a name without any suffix does not
                // match.
                return name.size() > prefix.size() && name.rfind(prefix, 0) == 0;
            },
            settingsAge);
    }
    // mkstemp's names: the prefix and six letters or digits.
    const auto made = [](std::string_view prefix) {
        return [prefix](const std::string& name) {
            // With "NEW" the length must be 3 + 6 = 9: "NEWa1B2c3" matches, "NEWS.txt" does not.
            if (name.size() != prefix.size() + 6 || name.rfind(prefix, 0) != 0) return false;
            for (std::size_t i = prefix.size(); i < name.size(); ++i)
                if (!IsAlnum(name[i])) return false;
            return true;
        };
    };
    const std::string temp = TempFolder();
    removed += RemoveOld(temp, made("NEW"), requestAge, true);
    removed += RemoveOld(temp, made(kViewerCopyPrefix), viewAge);
    return removed;
}

}  // namespace varnix::platform
