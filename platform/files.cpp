#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/fd.h"
#include "platform/paths.h"
#include "platform/smb.h"
#include "platform/temp_name.h"
#include "platform/text.h"

namespace varnix::platform {

std::string RandomSuffix() {
    static std::atomic<unsigned> counter{0};
    thread_local std::minstd_rand random(static_cast<unsigned>(
        std::random_device{}() ^
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<unsigned>(::getpid()) << 16) ^ counter.fetch_add(1)));
    static constexpr char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string suffix(8, 'x');
    for (char& c : suffix) c = kChars[random() % (sizeof kChars - 1)];
    return suffix;
}

namespace {

using internal::EachEntry;
using internal::Fd;
using internal::LastError;
using internal::WriteAll;

std::string Dirname(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Basename(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new file beside path, hidden and never ending in path's extension, so that
// a watcher of the folder does not take it for the real file. name receives it.
int OpenTempBeside(const std::string& path, mode_t mode, std::string& name) {
    const std::string folder = Dirname(path);
    std::string base = Basename(path).substr(0, 200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "/." + base + ".tmp" + RandomSuffix();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Overwrites an existing file through its own name. Cut to the new length only
// after the content is written, so a reader never finds it empty.
int WriteInPlace(const std::string& path, const std::string& content, bool flush) {
    Fd out(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!out.valid()) return LastError();
    int error = WriteAll(out.get(), content.data(), content.size());
    if (!error && ::ftruncate(out.get(), static_cast<off_t>(content.size())) != 0)
        error = LastError();
    if (!error && flush && ::fsync(out.get()) != 0) error = LastError();
    const int closeError = out.Close();
    return error ? error : closeError;
}

constexpr std::size_t kCopyChunk = 8u << 20;      // one kernel copy call
constexpr std::size_t kBufferSize = 1u << 20;     // read/write fallback
constexpr std::uint64_t kReportEvery = 8u << 20;  // progress within a big file

bool OffloadUnsupported(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
           error == EBADF;
}

// Copies from the current offsets to the end of in. Uses the kernel's copy
// offload, else read and write. onChunk (may be empty) gets each amount copied
// and returns false to cancel (ECANCELED).
int CopyContent(int in, int out, std::uint64_t expected,
                const std::function<bool(std::uint64_t)>& onChunk) {
    std::uint64_t copied = 0;
    bool offload = true;
    std::unique_ptr<char[]> buffer;
    for (;;) {
        ssize_t n;
        if (offload) {
            n = ::copy_file_range(in, nullptr, out, nullptr, kCopyChunk, 0);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (!OffloadUnsupported(errno)) return LastError();
                offload = false;
                continue;
            }
            // Some file systems answer 0 instead of an error; read says whether it is the end.
            if (n == 0 && copied < expected) {
                offload = false;
                continue;
            }
        } else {
            if (!buffer) buffer = std::make_unique<char[]>(kBufferSize);
            n = ::read(in, buffer.get(), kBufferSize);
            if (n < 0) {
                if (errno == EINTR) continue;
                return LastError();
            }
            if (const int error = WriteAll(out, buffer.get(), static_cast<std::size_t>(n)))
                return error;
        }
        if (n == 0) return 0;
        copied += static_cast<std::uint64_t>(n);
        if (onChunk && !onChunk(static_cast<std::uint64_t>(n))) return ECANCELED;
        // A short copy that reaches the size seen before is the end: this saves
        // the call that would only say so, a tenth of the calls for a small file.
        // A file that grew since goes on being copied to its new end.
        if (offload && copied == expected && static_cast<std::size_t>(n) < kCopyChunk) return 0;
    }
}

void KeepModificationTime(int fd, const timespec& mtime) {
    const timespec times[2] = {{0, UTIME_OMIT}, mtime};
    ::futimens(fd, times);  // a copy with a fresh time is still a good copy
}

// The real path of path, or empty with errno telling why.
std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string result(real);
    std::free(real);
    return result;
}

bool Within(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty()) return false;
    if (path == folder) return true;
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

std::string Joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return {};
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The name a source gets in the target folder; empty when it has none ("/").
std::string SourceName(const std::string& local) {
    std::string name = Basename(local);
    if (name.empty() || name == "." || name == ".." || name == "/")
        name = Basename(RealPath(local));
    return name == "/" ? std::string() : name;
}

// Walks the chosen items first, then copies what the walk took in. Measuring
// uses the same walk, so the size shown is what a copy carries.
class TreeCopier {
  public:
    // measuring: goes on past entries that would stop a copy and keeps no list.
    TreeCopier(CopyObserver* observer, bool measuring)
        : observer_(observer), measuring_(measuring) {}

    // The copy goes to a share over SMB: names it cannot carry stop it.
    void ToShare(bool toShare) { toShare_ = toShare; }

    // Takes in a chosen item, to be copied as to.
    int Scan(const std::string& from, const std::string& to) {
        if (HoldsControlCharacter(Basename(to))) return Fault(from, EILSEQ, kControlInName);
        struct stat st {};
        if (::stat(from.c_str(), &st) != 0) return UnfollowedFault(from);
        // The user chose the item: where it leads is the folder its links must stay in.
        root_ = RealPath(from);
        walked_.clear();
        return Add(from, to, st, root_);
    }

    int Run() {
        if (!Report()) return ECANCELED;
        if (toShare_) return RunToShare();
        for (const Entry& entry : entries_) {
            if (entry.folder) {
                if (const int error = MakeFolder(entry.to)) return Fault(entry.from, error);
                continue;
            }
            progress_.currentFile = entry.from;
            if (const int error = CopyOne(entry))
                return error == ECANCELED ? error : Fault(entry.from, error);
            ++progress_.filesDone;
            if (!Report()) return ECANCELED;
        }
        return 0;
    }

    // Folder sources, as they are on disk, for the test against copying into oneself.
    const std::vector<std::string>& FolderSources() const { return folderSources_; }
    std::uint64_t Bytes() const { return progress_.bytesTotal; }
    const CopyFailure& Failure() const { return failure_; }

  private:
    struct Entry {
        std::string from, to;
        bool folder = false;
        std::uint64_t size = 0;
        mode_t mode = 0;
        timespec mtime{};
        dev_t dev = 0;
        ino_t ino = 0;
    };
    struct Walked {
        dev_t dev;
        ino_t ino;
        std::string real;  // empty when unknown
    };
    struct Child {
        std::string name;
        struct stat st;
        int error;  // of the lstat
    };

    // An entry that stops a copy; a measure leaves it out and goes on.
    int Fault(const std::string& entry, int error, const std::string& reason = {}) {
        if (measuring_) return 0;
        failure_ = {entry, reason.empty() ? std::strerror(error) : reason};
        return error;
    }

    // A stat that failed: a link that leads nowhere says so.
    int UnfollowedFault(const std::string& path) {
        const int error = LastError();
        struct stat st {};
        if ((error == ENOENT || error == ENOTDIR || error == ELOOP) &&
            ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return Fault(path, ENOENT, kLinkLeadsNowhere);
        return Fault(path, error);
    }

    // Takes in an entry that stat (following links) found as st; real is its real path.
    int Add(const std::string& from, const std::string& to, const struct stat& st,
            const std::string& real) {
        if (toShare_)
            if (const std::string why = ShareUnfitName(Basename(to)); !why.empty())
                return Fault(from, EILSEQ, why);
        if (S_ISREG(st.st_mode)) {
            // Found now rather than halfway through the copy.
            if (!measuring_ && ::access(from.c_str(), R_OK) != 0) return Fault(from, LastError());
            if (!measuring_)
                entries_.push_back({from, to, false, static_cast<std::uint64_t>(st.st_size),
                                    st.st_mode, st.st_mtim, st.st_dev, st.st_ino});
            progress_.bytesTotal += static_cast<std::uint64_t>(st.st_size);
            ++progress_.filesTotal;
            return 0;
        }
        if (!S_ISDIR(st.st_mode)) return Fault(from, EINVAL, kNotFileOrFolder);
        for (const Walked& folder : walked_)
            if (folder.dev == st.st_dev && folder.ino == st.st_ino) return 0;  // a loop

        std::vector<Child> children;
        {
            const int error = EachEntry(from, [&](int dir, const dirent& entry) {
                const char* name = entry.d_name;
                Child& child = children.emplace_back(Child{name, {}, 0});
                if (::fstatat(dir, name, &child.st, AT_SYMLINK_NOFOLLOW) != 0)
                    child.error = LastError();
            });
            if (error != 0) return Fault(from, error);
        }
        if (walked_.empty()) folderSources_.push_back(from);
        if (!measuring_)
            entries_.push_back({from, to, true, 0, st.st_mode, st.st_mtim, st.st_dev, st.st_ino});

        walked_.push_back({st.st_dev, st.st_ino, real});
        const std::string fromPrefix = from.back() == '/' ? from : from + "/";
        const std::string toPrefix = to + "/";
        int error = 0;
        for (const Child& child : children) {
            error = AddChild(fromPrefix + child.name, toPrefix + child.name, child, real);
            if (error) break;
        }
        walked_.pop_back();
        return error;
    }

    int AddChild(const std::string& from, const std::string& to, const Child& child,
                 const std::string& folderReal) {
        if (HoldsControlCharacter(child.name)) return Fault(from, EILSEQ, kControlInName);
        if (child.error) return Fault(from, child.error);
        if (!S_ISLNK(child.st.st_mode))
            return Add(from, to, child.st,
                       S_ISDIR(child.st.st_mode) ? Joined(folderReal, child.name) : std::string());

        const std::string target = RealPath(from);
        if (target.empty()) return UnfollowedFault(from);
        if (!Within(target, root_)) return 0;  // leads out of the chosen folder: never followed
        struct stat st {};
        if (::stat(from.c_str(), &st) != 0) return UnfollowedFault(from);
        if (S_ISDIR(st.st_mode))
            for (const Walked& folder : walked_)
                if (Within(folder.real, target)) return 0;  // leads back into the walk
        return Add(from, to, st, target);
    }

    static int MakeFolder(const std::string& path) {
        if (IsSmbPath(path)) return smb::MakeFolder(path);
        if (::mkdir(path.c_str(), 0777) == 0) return 0;
        const int error = LastError();
        struct stat st {};
        if (error == EEXIST && ::stat(path.c_str(), &st) == 0)
            return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;  // an existing folder is merged into
        return error;
    }

    int CopyOne(const Entry& entry) {
        Fd in(::open(entry.from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (!in.valid()) return LastError();

        std::string written = entry.to;
        const mode_t mode = entry.mode & 0777;
        Fd out(::open(entry.to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        bool replacing = false;
        if (!out.valid()) {
            if (errno != EEXIST) return LastError();
            struct stat existing {};
            if (::stat(entry.to.c_str(), &existing) == 0) {
                if (S_ISDIR(existing.st_mode)) return EISDIR;
                if (existing.st_dev == entry.dev && existing.st_ino == entry.ino) return EINVAL;
            }
            if (!observer_) return EEXIST;
            if (!observer_->ConfirmReplace(entry.to)) return ECANCELED;
            // The old file stays whole until the new one is complete.
            Fd temp(OpenTempBeside(entry.to, mode, written));
            if (!temp.valid()) return LastError();
            out = std::move(temp);
            replacing = true;
        }

        int error = CopyContent(in.get(), out.get(), entry.size, [this](std::uint64_t n) {
            progress_.bytesDone += n;
            unreported_ += n;
            return unreported_ < kReportEvery || Report();
        });
        if (!error) {
            KeepModificationTime(out.get(), entry.mtime);
            error = out.Close();
        }
        if (!error && replacing && ::rename(written.c_str(), entry.to.c_str()) != 0)
            error = LastError();
        if (error) ::unlink(written.c_str());
        return error;
    }

    // Into a share over SMB, where each file costs round trips: the folders
    // one after another, then smb::FilesAtOnce() files at once, each on a
    // thread of its own. The observer is asked on this thread alone. Returns
    // once every file is closed, whatever failed.
    int RunToShare() {
        for (const Entry& entry : entries_)
            if (entry.folder)
                if (const int error = MakeFolder(entry.to)) return Fault(entry.from, error);
        std::vector<const Entry*> files;
        for (const Entry& entry : entries_)
            if (!entry.folder) files.push_back(&entry);
        if (files.empty()) return 0;

        Flight flight;
        const std::size_t workers =
            std::min(files.size(), static_cast<std::size_t>(std::max(1, smb::FilesAtOnce())));
        std::vector<std::thread> threads;
        flight.running = workers;
        for (std::size_t i = 0; i < workers; ++i)
            threads.emplace_back([this, &flight, &files] { CopyFiles(flight, files); });

        std::uint64_t shown = progress_.bytesDone;
        {
            std::unique_lock lock(flight.mutex);
            while (flight.running > 0 || !flight.questions.empty()) {
                flight.changed.wait_for(lock, std::chrono::milliseconds(200), [&] {
                    return flight.running == 0 || !flight.questions.empty() || flight.done ||
                           flight.bytes.load() - shown >= kReportEvery;
                });
                while (!flight.questions.empty()) {
                    Question* question = flight.questions.front();
                    flight.questions.erase(flight.questions.begin());
                    const bool stopping = flight.stop.load();
                    lock.unlock();
                    const bool yes = !stopping && observer_->ConfirmReplace(question->target);
                    lock.lock();
                    question->answer = yes;
                    question->answered = true;
                    if (!yes && !flight.failed) flight.cancelled = true;
                    if (!yes) flight.stop = true;
                    flight.changed.notify_all();
                }
                const std::uint64_t bytes = flight.bytes.load();
                if (!flight.done && bytes == shown) continue;
                shown = bytes;
                progress_.bytesDone = bytes;
                progress_.filesDone = flight.filesDone;
                progress_.currentFile = flight.current;
                flight.done = false;
                if (flight.stop.load()) continue;  // no progress after a failure or a cancel
                lock.unlock();
                const bool go = Report();
                lock.lock();
                if (!go) {
                    if (!flight.failed) flight.cancelled = true;
                    flight.stop = true;
                }
            }
        }
        for (std::thread& thread : threads) thread.join();
        if (flight.failed) return Fault(flight.failedEntry->from, flight.error);
        if (flight.cancelled) return ECANCELED;
        progress_.bytesDone = flight.bytes.load();
        progress_.filesDone = flight.filesDone;
        return 0;
    }

    // A worker's question whether target may be replaced, answered on the copy's thread.
    struct Question {
        std::string target;
        bool answered = false, answer = false;
    };
    // What the workers of RunToShare share.
    struct Flight {
        std::mutex mutex;
        std::condition_variable changed;
        std::atomic<std::size_t> next{0};
        std::atomic<std::uint64_t> bytes{0};
        std::atomic<bool> stop{false};
        // Guarded by mutex:
        std::size_t running = 0;
        std::uint64_t filesDone = 0;
        std::string current;
        bool done = false;  // a file was finished since the last report
        std::vector<Question*> questions;
        bool failed = false, cancelled = false;
        int error = 0;
        const Entry* failedEntry = nullptr;  // the first to fail
    };

    void CopyFiles(Flight& flight, const std::vector<const Entry*>& files) {
        for (;;) {
            if (flight.stop.load()) break;
            const std::size_t index = flight.next.fetch_add(1);
            if (index >= files.size()) break;
            const Entry& entry = *files[index];
            const int error = CopyOneToShare(flight, entry);
            std::lock_guard lock(flight.mutex);
            if (error == 0) {
                ++flight.filesDone;
                flight.current = entry.from;
                flight.done = true;
            } else if (error != ECANCELED || !flight.stop.load()) {
                // The first failure is the one reported; those it caused are not.
                if (!flight.failed && !flight.cancelled) {
                    if (error == ECANCELED) {
                        flight.cancelled = true;
                    } else {
                        flight.failed = true;
                        flight.error = error;
                        flight.failedEntry = &entry;
                    }
                }
                flight.stop = true;
            }
            flight.changed.notify_all();
        }
        std::lock_guard lock(flight.mutex);
        --flight.running;
        flight.changed.notify_all();
    }

    int CopyOneToShare(Flight& flight, const Entry& entry) {
        const auto onChunk = [&flight](std::uint64_t n) {
            flight.bytes += n;
            return !flight.stop.load();
        };
        // Created exclusively: an existing file is found without a look of its own.
        const int error = smb::CopyLocalFile(entry.from, entry.to, false, onChunk);
        if (error != EEXIST) return error;
        struct stat existing {};
        if (smb::Stat(entry.to, existing) == 0 && S_ISDIR(existing.st_mode)) return EISDIR;
        if (!observer_) return EEXIST;
        Question question{entry.to};
        {
            std::unique_lock lock(flight.mutex);
            flight.questions.push_back(&question);
            flight.changed.notify_all();
            flight.changed.wait(lock, [&] { return question.answered; });
        }
        if (!question.answer) return ECANCELED;
        return smb::CopyLocalFile(entry.from, entry.to, true, onChunk);
    }

    bool Report() {
        unreported_ = 0;
        return !observer_ || observer_->Progress(progress_);
    }

    CopyObserver* observer_;
    bool measuring_;
    bool toShare_ = false;
    std::string root_;            // real path of the chosen item being walked
    std::vector<Walked> walked_;  // the folders being walked, outermost first
    CopyFailure failure_;
    std::vector<Entry> entries_;
    std::vector<std::string> folderSources_;
    CopyProgress progress_;
    std::uint64_t unreported_ = 0;
};

std::atomic<FileFault*> gFault{nullptr};

// Runs a file service, or fails it as a test's fault says.
template <typename Run>
int Served(const char* service, const std::string& path, Run run) {
    FileFault* fault = gFault.load(std::memory_order_acquire);
    if (!fault) return run();
    if (const int error = fault->Before(service, path)) return error;
    return fault->After(service, path, run());
}

}  // namespace

void SetFileFault(FileFault* fault) { gFault.store(fault, std::memory_order_release); }

namespace {

// A share's names match without regard to case, as on the server's Windows,
// but one served here from a local folder does not: for a share path (UNC) on
// a local folder, the entry the server would take for it, when only one of its
// name in another case exists. Else local unchanged.
std::string ShareEntry(const std::string& path, const std::string& local) {
    if (path.rfind("\\\\", 0) != 0 || IsSmbPath(local)) return local;
    struct stat st {};
    if (::lstat(local.c_str(), &st) == 0) return local;
    std::string trimmed = local;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const std::optional<std::string> name = ToCodePage(Basename(trimmed));
    const std::string folder = Dirname(trimmed);
    if (!name || folder == "/") return local;
    std::string found;
    EachEntry(folder, [&](int, const dirent& entry) {
        const std::optional<std::string> other = ToCodePage(entry.d_name);
        if (found.empty() && other && EqualNoCase(*other, *name)) found = entry.d_name;
    });
    return found.empty() ? local : folder + "/" + found;
}

}  // namespace

static int CreateFolderHere(const std::string& path) {
    const std::string local = LocalPath(path);
    if (IsSmbPath(local)) {
        const int error = smb::CreateFolder(local);
        return error == EEXIST ? kErrorAlreadyExists : error;
    }
    if (ShareEntry(path, local) != local) return kErrorAlreadyExists;
    if (::mkdir(local.c_str(), 0777) == 0) return 0;
    return errno == EEXIST ? kErrorAlreadyExists : LastError();
}

int CreateFolder(const std::string& path) {
    return Served("CreateFolder", path, [&] { return CreateFolderHere(path); });
}

static int RemoveFolderHere(const std::string& path) {
    const std::string local = LocalPath(path);
    if (IsSmbPath(local)) return smb::RemoveFolder(local);
    return ::rmdir(ShareEntry(path, local).c_str()) == 0 ? 0 : LastError();
}

int RemoveFolder(const std::string& path) {
    return Served("RemoveFolder", path, [&] { return RemoveFolderHere(path); });
}

static int DeleteTreeHere(const std::string& path) {
    const std::string local = ShareEntry(path, LocalPath(path));
    if (IsSmbPath(local)) return smb::DeleteTree(local);
    struct stat st {};
    if (::lstat(local.c_str(), &st) != 0) return LastError();
    std::error_code error;
    std::filesystem::remove_all(local, error);  // never follows links out of the tree
    return error ? (error.value() != 0 ? error.value() : EIO) : 0;
}

int DeleteTree(const std::string& path) {
    return Served("DeleteTree", path, [&] { return DeleteTreeHere(path); });
}

static bool EntryExistsHere(const std::string& path) {
    const std::string local = LocalPath(path);
    struct stat st {};
    if (IsSmbPath(local)) return smb::Stat(local, st) == 0;
    return ::lstat(local.c_str(), &st) == 0;
}

bool EntryExists(const std::string& path) {
    return Served("EntryExists", path, [&] { return EntryExistsHere(path) ? 0 : ENOENT; }) == 0;
}

std::string TempFolder() {
    const char* env = std::getenv("TMPDIR");
    std::string folder = env && *env ? env : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::optional<std::string> CreateTempFile(const std::string& prefix) {
    if (prefix.find('/') != std::string::npos) return std::nullopt;
    const std::string folder = TempFolder();
    std::string name = (folder == "/" ? "" : folder) + "/" + prefix + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    return name;
}

HeldTempFile::HeldTempFile(const std::string& prefix) {
    if (prefix.find('/') != std::string::npos) return;
    const std::string folder = TempFolder();
    std::string name = (folder == "/" ? "" : folder) + "/" + prefix + "XXXXXX";
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) return;
    // Shared, so that a clean-up's exclusive try fails while this one lives.
    ::flock(fd_, LOCK_SH);
    path_ = name;
}

HeldTempFile::~HeldTempFile() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
}

static int CreateFileExclusiveHere(const std::string& path, const std::string& content) {
    const std::string local = LocalPath(path);
    if (IsSmbPath(local)) return smb::CreateFileExclusive(local, content);
    Fd out(::open(local.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
    if (!out.valid()) return LastError();
    int error = WriteAll(out.get(), content.data(), content.size());
    if (const int closeError = out.Close(); !error) error = closeError;
    if (error) ::unlink(local.c_str());
    return error;
}

int CreateFileExclusive(const std::string& path, const std::string& content) {
    return Served("CreateFileExclusive", path,
                  [&] { return CreateFileExclusiveHere(path, content); });
}

static int RemoveFileHere(const std::string& path) {
    const std::string local = LocalPath(path);
    if (IsSmbPath(local)) return smb::RemoveFile(local);
    return ::unlink(local.c_str()) == 0 ? 0 : LastError();
}

int RemoveFile(const std::string& path) {
    return Served("RemoveFile", path, [&] { return RemoveFileHere(path); });
}

int ListFolder(const std::string& path, std::vector<FolderEntry>& entries) {
    entries.clear();
    const std::string local = LocalPath(path);
    if (IsSmbPath(local)) {
        std::vector<std::pair<std::string, bool>> listed;
        const int error = smb::ListFolder(local, listed);
        for (auto& [name, folder] : listed) entries.push_back({std::move(name), folder});
        return error;
    }
    return EachEntry(local, [&](int dir, const dirent& entry) {
        struct stat st {};
        const bool folder =
            ::fstatat(dir, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        entries.push_back({entry.d_name, folder});
    });
}

int ModificationTime(const std::string& path, std::time_t& mtime) {
    const std::string local = LocalPath(path);
    struct stat st {};
    const int error = IsSmbPath(local)                   ? smb::Stat(local, st)
                      : ::lstat(local.c_str(), &st) == 0 ? 0
                                                         : LastError();
    if (error == 0) mtime = st.st_mtime;
    return error;
}

// Opens a source that must be a plain file; 0 or the error number.
static int OpenRegularFile(const std::string& path, Fd& in, struct stat& st) {
    in = Fd(::open(LocalPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!in.valid()) return LastError();
    if (::fstat(in.get(), &st) != 0) return LastError();
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    return 0;
}

static int CopyFileNoReplaceHere(const std::string& from, const std::string& to) {
    if (const std::string source = LocalPath(from), target = LocalPath(to);
        IsSmbPath(source) || IsSmbPath(target))
        return smb::CopyFileNoReplace(source, target);
    Fd in;
    struct stat st {};
    if (const int error = OpenRegularFile(from, in, st)) return error;

    const std::string target = LocalPath(to);
    Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777));
    if (!out.valid()) return LastError();
    int error = CopyContent(in.get(), out.get(), static_cast<std::uint64_t>(st.st_size), {});
    if (!error) {
        KeepModificationTime(out.get(), st.st_mtim);
        error = out.Close();
    }
    if (error) ::unlink(target.c_str());  // never leave half a copy
    return error;
}

int CopyFileNoReplace(const std::string& from, const std::string& to) {
    return Served("CopyFileNoReplace", to, [&] { return CopyFileNoReplaceHere(from, to); });
}

static int PlaceFileNoReplaceHere(const std::string& from, const std::string& to) {
    if (const std::string target = LocalPath(to); IsSmbPath(target))
        return smb::PlaceFileNoReplace(LocalPath(from), target);
    Fd in;
    struct stat st {};
    if (const int error = OpenRegularFile(from, in, st)) return error;

    const std::string target = LocalPath(to);
    std::string temp;
    Fd out(OpenTempBeside(target, 0666, temp));
    if (!out.valid()) return LastError();
    int error = CopyContent(in.get(), out.get(), static_cast<std::uint64_t>(st.st_size), {});
    if (!error) error = out.Close();
    if (!error) error = RenameNoReplace(temp, target);
    if (error) ::unlink(temp.c_str());
    return error;
}

int PlaceFileNoReplace(const std::string& from, const std::string& to) {
    return Served("PlaceFileNoReplace", to, [&] { return PlaceFileNoReplaceHere(from, to); });
}

static int ReadWholeFileHere(const std::string& path, std::string& content, std::size_t limit,
                             std::uint64_t* size) {
    if (const std::string local = LocalPath(path); IsSmbPath(local))
        return smb::ReadWholeFile(local, content, limit, size);
    content.clear();
    Fd fd;
    struct stat st {};
    if (const int error = OpenRegularFile(path, fd, st)) return error;
    if (size) *size = static_cast<std::uint64_t>(st.st_size);
    if (static_cast<std::uintmax_t>(st.st_size) > limit) return EFBIG;
    // Exactly the length found: a big file is never held twice over while it
    // grows into a larger buffer. A file that grew meanwhile is read to its end.
    content.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    char probe[64 * 1024];
    for (;;) {
        ssize_t n;
        if (done < content.size()) {
            n = ::read(fd.get(), content.data() + done, content.size() - done);
        } else {
            n = ::read(fd.get(), probe, sizeof probe);
            if (n > 0) {
                if (done + static_cast<std::size_t>(n) > limit) {
                    if (size) *size = done + static_cast<std::size_t>(n);
                    content.clear();
                    content.shrink_to_fit();
                    return EFBIG;
                }
                content.append(probe, static_cast<std::size_t>(n));
            }
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = LastError();
            content.clear();
            return error;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    content.resize(done);
    if (size) *size = done;
    return 0;
}

int ReadWholeFile(const std::string& path, std::string& content, std::size_t limit,
                  std::uint64_t* size) {
    return Served("ReadWholeFile", path,
                  [&] { return ReadWholeFileHere(path, content, limit, size); });
}

int ReadFileStart(const std::string& path, std::size_t count, std::string& content) {
    if (const std::string local = LocalPath(path); IsSmbPath(local))
        return smb::ReadFileStart(local, count, content);
    content.clear();
    Fd fd;
    struct stat st {};
    if (const int error = OpenRegularFile(path, fd, st)) return error;
    content.resize(count);
    std::size_t size = 0;
    while (size < count) {
        const ssize_t n = ::read(fd.get(), content.data() + size, count - size);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = LastError();
            content.clear();
            return error;
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    content.resize(size);
    return 0;
}

std::optional<FileStamp> StampOf(const std::string& path) {
    const std::string local = LocalPath(path);
    struct stat st {};
    const int error = IsSmbPath(local) ? smb::Stat(local, st)
                                       : (::stat(local.c_str(), &st) == 0 ? 0 : LastError());
    if (error) return std::nullopt;
    return FileStamp{
        static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_size),
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

int WriteFileAtomic(const std::string& path, const std::string& content, bool flush) {
    std::string target = LocalPath(path);
    if (IsSmbPath(target)) return smb::WriteFileAtomic(target, content);
    if (target.empty()) return ENOENT;
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Replace the file the link points to, not the link.
        target = RealPath(target);
        if (target.empty()) return LastError();
    }
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return LastError();
    if (exists) {
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (!S_ISREG(st.st_mode)) return EINVAL;
        // A rename would replace even a read-only file; refuse as a write would.
        if ((st.st_mode & 0222) == 0) return EACCES;
        if (::access(target.c_str(), W_OK) != 0) return LastError();
    }

    std::string temp;
    Fd out(OpenTempBeside(target, 0666, temp));
    if (!out.valid()) {
        const int error = LastError();
        return exists ? WriteInPlace(target, content, flush) : error;
    }
    if (exists) {
        ::fchmod(out.get(), st.st_mode & 07777);
        if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
            ::fchown(out.get(), st.st_uid, st.st_gid) != 0) {
            // Only root can give the file back to its owner; the content matters more.
        }
    }
    int error = WriteAll(out.get(), content.data(), content.size());
    if (!error && flush && ::fsync(out.get()) != 0) error = LastError();
    if (!error) error = out.Close();
    if (!error && ::rename(temp.c_str(), target.c_str()) != 0) error = LastError();
    if (error) ::unlink(temp.c_str());
    return error;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
    const std::string source = LocalPath(from), target = LocalPath(to);
    if (IsSmbPath(source) && IsSmbPath(target)) return smb::RenameNoReplace(source, target);
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return LastError();
    // The file system cannot rename without replacing: a second name, then the old one goes.
    if (::link(source.c_str(), target.c_str()) == 0) {
        ::unlink(source.c_str());  // the file is in place either way
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return LastError();
    // Neither (e.g. a share without links): look, then rename. The gap between the two
    // is the one case where a file appearing at that moment could be replaced.
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) return EEXIST;
    if (errno != ENOENT) return LastError();
    return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : LastError();
}

bool HoldsControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

std::string ShareUnfitName(std::string_view name) {
    // A share's names are Unicode: a byte that is no UTF-8 has no character there
    // (the SMB library fails on it with an unrelated error).
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t n = Utf8SequenceLength(name, i);
        if (n == 0) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(name[i]);
            return std::string("its name is not UTF-8 text (byte 0x") + kHex[byte >> 4] +
                   kHex[byte & 15] + " at " + std::to_string(i + 1) +
                   "), which a share over SMB cannot carry";
        }
        i += n;
    }
    // What Windows reserves in a name; a backslash would split it on the share.
    static constexpr std::string_view kReserved = "\\:*?\"<>|";
    for (const char c : name) {
        if (kReserved.find(c) != std::string_view::npos)
            return std::string("its name holds \"") + c + "\", which a Windows share cannot carry";
    }
    if (!name.empty() && (name.back() == '.' || name.back() == ' ') && name != "." && name != "..")
        return std::string("its name ends with ") + (name.back() == '.' ? "a dot" : "a blank") +
               ", which a Windows share cannot carry";
    return {};
}

int CopyTree(const std::vector<std::string>& sources, const std::string& targetFolder,
             CopyObserver* observer, CopyFailure* failure) {
    TreeCopier copier(observer, false);
    CopyFailure own;  // a failure found here rather than by the copier
    const int error = [&] {
        const std::string target = LocalPath(targetFolder);
        if (target.empty()) return ENOENT;
        copier.ToShare(IsSmbPath(target));
        for (const std::string& source : sources) {
            const std::string local = LocalPath(source);
            const std::string name = SourceName(local);
            if (name.empty()) {
                own = {local, local.empty() ? kEmptyEntry : kNoNameOfItsOwn};
                return local.empty() ? ENOENT : EINVAL;
            }
            if (const int error = copier.Scan(local, Joined(target, name))) return error;
        }

        if (IsSmbPath(target)) {
            if (const int error = smb::MakeFolder(target)) return error;
            return copier.Run();
        }
        // Like the shell, refuse to copy a folder into itself.
        std::string realTarget = RealPath(target);
        if (realTarget.empty()) {
            const std::string parent = RealPath(Dirname(target));
            if (!parent.empty()) realTarget = Joined(parent, Basename(target));
        }
        for (const std::string& folder : copier.FolderSources())
            if (Within(realTarget, RealPath(folder))) {
                own = {folder, kHoldsTarget};
                return EINVAL;
            }

        if (::mkdir(target.c_str(), 0777) != 0 && errno != EEXIST) return LastError();
        struct stat st {};
        if (::stat(target.c_str(), &st) != 0) return LastError();
        if (!S_ISDIR(st.st_mode)) return ENOTDIR;
        return copier.Run();
    }();
    if (failure)
        *failure = !error || error == ECANCELED ? CopyFailure{}
                   : own.reason.empty()         ? copier.Failure()
                                                : own;
    return error;
}

std::uint64_t MeasureTree(const std::string& source) {
    const std::string local = LocalPath(source);
    const std::string name = SourceName(local);
    if (name.empty()) return 0;
    TreeCopier measurer(nullptr, true);
    measurer.Scan(local, name);
    return measurer.Bytes();
}

}  // namespace varnix::platform
