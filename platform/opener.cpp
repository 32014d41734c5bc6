#include "platform/opener.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/smb.h"

extern char** environ;

namespace varnix::platform {

namespace {

// Shell "open" results (above 32 is success).
constexpr int kShellOpened = 33;
constexpr int kShellFileNotFound = 2;
constexpr int kShellAccessDenied = 5;
constexpr int kShellOutOfMemory = 8;
constexpr int kShellBadFormat = 11;
constexpr int kShellNoAssociation = 31;

// How long a started opener is watched for an early failure. xdg-open and the
// browsers it hands over to may stay for as long as the page is shown, so one
// still running then is taken as having opened it.
constexpr auto kOpenerWatch = std::chrono::milliseconds(3000);
constexpr auto kOpenerPoll = std::chrono::milliseconds(10);

// The status a watched child ended with, as a shell tells it (128 + a signal).
int ExitStatus(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Collects the child's exit status on a thread of its own, or the child stays
// a zombie; a failure status goes to failed.
void ReapLater(pid_t pid, std::function<void(int exitStatus)> failed = {}) {
    try {
        std::thread([pid, failed = std::move(failed)] {
            int status = 0;
            pid_t done = 0;
            while ((done = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
            }
            if (done == pid && failed && ExitStatus(status) != 0) failed(ExitStatus(status));
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child is collected when the program ends.
    }
}

// Starts args[0] (looked up in PATH) with its own process group and stdin from
// /dev/null, without waiting for it. 0 or the error number of the start; the
// process id goes to *started. No descriptor but 0, 1 and 2 reaches it: not
// ours (all close on exec) and not those libraries open without that flag (the
// SMB library's connections, which would outlive the program in the child).
int Spawn(const std::vector<std::string>& args, pid_t* started) {
    if (args.empty() || args[0].empty()) return ENOENT;
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    if (const int error = posix_spawnattr_init(&attr)) return error;
    if (const int error = posix_spawn_file_actions_init(&actions)) {
        posix_spawnattr_destroy(&attr);
        return error;
    }
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // The program may ignore them; the child must not inherit that.
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);  // a Ctrl-C for the program is not one for the viewer
    posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (const int error = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1)) {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        return error;
    }

    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (error == 0) *started = pid;
    return error;
}

// Outcome of an opener that was started and watched.
struct Opened {
    int startError = 0;  // the start's error number; 0: it started
    int exitStatus = 0;  // its exit status when it ended in the watch, else 0
    bool Ok() const { return startError == 0 && exitStatus == 0; }
};

// Starts the opener and watches it for kOpenerWatch: one that ends in that
// time with a non-zero status (or by a signal) did not open anything. One
// that fails later is told to lateFailure.
Opened StartAndWatch(const std::vector<std::string>& args,
                     std::function<void(int exitStatus)> lateFailure = {}) {
    pid_t pid = 0;
    Opened result;
    result.startError = Spawn(args, &pid);
    if (result.startError != 0) return result;
    const auto deadline = std::chrono::steady_clock::now() + kOpenerWatch;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            result.exitStatus = ExitStatus(status);
            return result;
        }
        if (done < 0 && errno != EINTR) return result;  // collected elsewhere: not ours to judge
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(kOpenerPoll);
    }
    ReapLater(pid, std::move(lateFailure));
    return result;
}

std::vector<std::string> SplitBlanks(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// One entry of $BROWSER: a command whose "%s" stands for the address, else the
// address goes last.
std::vector<std::string> BrowserCommand(const std::string& entry, const std::string& address) {
    std::vector<std::string> args = SplitBlanks(entry);
    bool placed = false;
    for (std::string& arg : args) {
        for (std::size_t at = arg.find("%s"); at != std::string::npos;
             at = arg.find("%s", at + address.size())) {
            arg.replace(at, 2, address);
            placed = true;
        }
    }
    if (!placed) args.push_back(address);
    return args;
}

int ShellCode(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return kShellAccessDenied;
        case ENOMEM:
        case EAGAIN:
            return kShellOutOfMemory;
        case ENOEXEC:
            return kShellBadFormat;
        default:
            return kShellNoAssociation;
    }
}

// An opener that started and then failed. xdg-open's own statuses: 2 the
// address names a file that does not exist; 1 bad arguments, 3 no program
// for it, 4 the program failed.
int OpenerStatusCode(int status) { return status == 2 ? kShellFileNotFound : kShellNoAssociation; }
std::vector<std::string> LabelDesignerCommand() {
    const char* command = std::getenv("VARNIX_LABEL_DESIGNER");
    return command ? SplitBlanks(command) : std::vector<std::string>{};
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// As posix_spawnp looks a program up: a name with a "/" as it is, else each
// folder of PATH.
bool ProgramFound(const std::string& program) {
    if (program.find('/') != std::string::npos) return IsExecutableFile(program);
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t begin = 0;
    while (begin <= folders.size()) {
        std::size_t end = folders.find(':', begin);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end > begin ? folders.substr(begin, end - begin) : ".";
        if (IsExecutableFile(folder + "/" + program)) return true;
        begin = end + 1;
    }
    return false;
}

}  // namespace

bool LabelDesignerInstalled() {
    const std::vector<std::string> command = LabelDesignerCommand();
    return !command.empty() && ProgramFound(command[0]);
}

int StartProgram(const std::vector<std::string>& args) {
    pid_t pid = 0;
    const int error = Spawn(args, &pid);
    if (error == 0) ReapLater(pid);
    return error;
}

int StartLabelDesigner() { return StartProgram(LabelDesignerCommand()); }

std::string ViewerProgram() {
    const char* viewer = std::getenv("VARNIX_VIEWER");
    return viewer && *viewer ? viewer : "xdg-open";
}

ViewerOutcome OpenWithViewer(const std::string& path, LateViewerFailure lateFailure) {
    std::string localPath = path;
    std::string copy;
    if (IsSmbPath(path)) {
        // A viewer cannot reach a share without a mount: it is shown a copy.
        std::string content;
        if (const int error = ReadWholeFile(path, content)) return {error, 0};
        const auto made = CreateTempFile(kViewerCopyPrefix);
        if (!made) return {EIO, 0};
        copy = *made;
        if (const int error = WriteFileAtomic(copy, content, false)) {
            ::unlink(copy.c_str());
            return {error, 0};
        }
        localPath = copy;
    }
    const std::string program = ViewerProgram();
    // A path that looks like an option must not be read as one.
    const std::string argument =
        !localPath.empty() && localPath[0] == '-' ? "./" + localPath : localPath;
    std::function<void(int)> late;
    if (lateFailure || !copy.empty()) {
        late = [copy, lateFailure = std::move(lateFailure)](int exitStatus) {
            if (!copy.empty()) ::unlink(copy.c_str());
            if (lateFailure) lateFailure({0, exitStatus});
        };
    }
    const Opened opened = StartAndWatch({program, argument}, std::move(late));
    // A viewer that failed reads the copy no more. One that started may hand it
    // to an editor that reads it later: the next start removes it once stale.
    if (!opened.Ok() && !copy.empty()) ::unlink(copy.c_str());
    return {opened.startError, opened.exitStatus};
}

int OpenAddress(const std::string& address) {
    if (address.empty()) return kShellFileNotFound;
    int failure = ENOENT;  // the most telling error of the attempts
    int failedStatus = 0;  // the exit status of the first opener that failed
    auto attempt = [&](const std::vector<std::string>& args) {
        const Opened opened = StartAndWatch(args);
        if (opened.startError != 0 && opened.startError != ENOENT) failure = opened.startError;
        if (opened.startError == 0 && opened.exitStatus != 0 && failedStatus == 0)
            failedStatus = opened.exitStatus;
        return opened.Ok();
    };
    if (attempt({"xdg-open", address})) return kShellOpened;
    if (const char* browsers = std::getenv("BROWSER"); browsers && *browsers) {
        const std::string list = browsers;
        std::size_t begin = 0;
        while (begin <= list.size()) {
            std::size_t end = list.find(':', begin);
            if (end == std::string::npos) end = list.size();
            const std::string entry = list.substr(begin, end - begin);
            if (!SplitBlanks(entry).empty() && attempt(BrowserCommand(entry, address)))
                return kShellOpened;
            begin = end + 1;
        }
    }
    if (attempt({"x-www-browser", address})) return kShellOpened;
    if (failure == ENOENT && failedStatus != 0) return OpenerStatusCode(failedStatus);
    return ShellCode(failure);
}

}  // namespace varnix::platform
