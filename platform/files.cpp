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
#include "share/local/local_share.h"
#include "share/share.h"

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

using internal::Basename;
using internal::Dirname;
using internal::EachEntry;
using internal::Fd;
using internal::LastError;

constexpr std::uint64_t kReportEvery = 8u << 20;  // progress within a big file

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

    // The share the copy goes to: names it cannot carry stop it.
    void Into(share::Share& target) { target_ = &target; }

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
        if (target_->FilesAtOnce() > 1) return RunInFlight();
        for (const Entry& entry : entries_) {
            if (entry.folder) {
                if (share::Result made = MakeFolder(entry.to); !made.ok())
                    return Fault(entry.from, made);
                continue;
            }
            progress_.currentFile = entry.from;
            const share::Result copied = CopyOne(
                entry,
                [this](std::uint64_t n) {
                    progress_.bytesDone += n;
                    unreported_ += n;
                    return unreported_ < kReportEvery || Report();
                },
                [this](const std::string& target) { return observer_->ConfirmReplace(target); });
            if (!copied.ok())
                return copied.error() == ECANCELED ? ECANCELED : Fault(entry.from, copied);
            ++progress_.filesDone;
            if (!Report()) return ECANCELED;
        }
        return 0;
    }

    // Folder sources, as they are on disk, for the test against copying into oneself.
    const std::vector<std::string>& FolderSources() const { return folderSources_; }
    std::uint64_t Bytes() const { return progress_.bytesTotal; }
    const CopyFailure& Failure() const { return failure_; }
    const share::Refusal& Refusal() const { return refusal_; }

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
    // One the target share refused, with why.
    int Fault(const std::string& entry, const share::Result& result) {
        refusal_ = result.why();
        return Fault(entry, result.error());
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
        if (target_)
            if (const std::string why = target_->UnfitName(Basename(to)); !why.empty())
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

    // An existing folder is merged into.
    share::Result MakeFolder(const std::string& path) {
        share::Result made = target_->MakeFolder(path);
        if (made.error() != EEXIST) return made;
        struct stat st {};
        if (!target_->Stat(path, st).ok()) return made;
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    }

    // Copies one file, asking confirm before an existing one is replaced.
    share::Result CopyOne(const Entry& entry, const std::function<bool(std::uint64_t)>& onChunk,
                          const std::function<bool(const std::string&)>& confirm) {
        std::unique_ptr<share::Reader> in;
        struct stat st {};
        if (share::Result opened = share::Local().OpenReader(entry.from, in, st); !opened.ok())
            return opened;
        const mode_t mode = entry.mode & 0777;
        std::unique_ptr<share::Writer> out;
        share::Result made = target_->NewFile(entry.to, mode, share::Placing::Exclusive, out);
        if (made.error() == EEXIST) {
            struct stat existing {};
            if (target_->Stat(entry.to, existing).ok()) {
                if (S_ISDIR(existing.st_mode)) return EISDIR;
                if (existing.st_dev == entry.dev && existing.st_ino == entry.ino &&
                    &share::ShareFor(entry.to) == &share::Local())
                    return EINVAL;
            }
            if (!observer_) return EEXIST;
            if (!confirm(entry.to)) return ECANCELED;
            made = target_->NewFile(entry.to, mode, share::Placing::Replacing, out);
        }
        if (!made.ok()) return made;
        if (share::Result poured = out->Pour(*in, entry.size, onChunk); !poured.ok()) return poured;
        return out->Finish(&entry.mtime);
    }

    // Into a share where each file costs round trips (over SMB): the folders
    // one after another, then FilesAtOnce() files at once, each on a thread
    // of its own. The observer is asked on this thread alone. Returns once
    // every file is closed, whatever failed.
    int RunInFlight() {
        for (const Entry& entry : entries_)
            if (entry.folder)
                if (share::Result made = MakeFolder(entry.to); !made.ok())
                    return Fault(entry.from, made);
        std::vector<const Entry*> files;
        for (const Entry& entry : entries_)
            if (!entry.folder) files.push_back(&entry);
        if (files.empty()) return 0;

        Flight flight;
        const std::size_t workers =
            std::min(files.size(), static_cast<std::size_t>(std::max(1, target_->FilesAtOnce())));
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
        share::Result error;
        const Entry* failedEntry = nullptr;  // the first to fail
    };

    void CopyFiles(Flight& flight, const std::vector<const Entry*>& files) {
        for (;;) {
            if (flight.stop.load()) break;
            const std::size_t index = flight.next.fetch_add(1);
            if (index >= files.size()) break;
            const Entry& entry = *files[index];
            const share::Result copied = CopyInFlight(flight, entry);
            const int error = copied.error();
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
                        flight.error = copied;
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

    share::Result CopyInFlight(Flight& flight, const Entry& entry) {
        const auto onChunk = [&flight](std::uint64_t n) {
            flight.bytes += n;
            return !flight.stop.load();
        };
        return CopyOne(entry, onChunk, [&flight](const std::string& target) {
            Question question{target};
            std::unique_lock lock(flight.mutex);
            flight.questions.push_back(&question);
            flight.changed.notify_all();
            flight.changed.wait(lock, [&] { return question.answered; });
            return question.answer;
        });
    }

    bool Report() {
        unreported_ = 0;
        return !observer_ || observer_->Progress(progress_);
    }

    CopyObserver* observer_;
    bool measuring_;
    share::Share* target_ = nullptr;
    share::Refusal refusal_;      // why the target share refused the failed entry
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
    (void)EachEntry(folder, [&](int, const dirent& entry) {  // unread: the name as given
        const std::optional<std::string> other = ToCodePage(entry.d_name);
        if (found.empty() && other && EqualNoCase(*other, *name)) found = entry.d_name;
    });
    return found.empty() ? local : folder + "/" + found;
}

// The share path lies on, and its path there.
struct Place {
    std::string local;
    share::Share& share;
};

Place PlaceOf(const std::string& path) {
    std::string local = LocalPath(path);
    share::Share& share = share::ShareFor(local);
    return {std::move(local), share};
}

// What a file service tells its caller: the error number. Why a share over
// SMB refused it stays with this thread for the message.
int Told(const share::Share& share, const share::Result& result) {
    if (&share != &share::Local()) share::SetThreadRefusal(result.why());
    return result.error();
}

}  // namespace

int CreateFolder(const std::string& path) {
    return Served("CreateFolder", path, [&] {
        const auto [local, share] = PlaceOf(path);
        if (ShareEntry(path, local) != local) return kErrorAlreadyExists;
        const int error = Told(share, share.MakeFolder(local));
        return error == EEXIST ? kErrorAlreadyExists : error;
    });
}

int RemoveFolder(const std::string& path) {
    return Served("RemoveFolder", path, [&] {
        const auto [local, share] = PlaceOf(path);
        return Told(share, share.RemoveFolder(ShareEntry(path, local)));
    });
}

int DeleteTree(const std::string& path) {
    return Served("DeleteTree", path, [&] {
        const auto [local, share] = PlaceOf(path);
        return Told(share, share.RemoveTree(ShareEntry(path, local)));
    });
}

bool EntryExists(const std::string& path) {
    return Served("EntryExists", path, [&] {
               const auto [local, share] = PlaceOf(path);
               struct stat st {};
               return Told(share, share.Stat(local, st)) == 0 ? 0 : ENOENT;
           }) == 0;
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

int CreateFileExclusive(const std::string& path, const std::string& content) {
    return Served("CreateFileExclusive", path, [&] {
        const auto [local, share] = PlaceOf(path);
        return Told(share, share.CreateExclusive(local, content));
    });
}

int RemoveFile(const std::string& path) {
    return Served("RemoveFile", path, [&] {
        const auto [local, share] = PlaceOf(path);
        return Told(share, share.RemoveFile(local));
    });
}

int ListFolder(const std::string& path, std::vector<FolderEntry>& entries) {
    entries.clear();
    const auto [local, share] = PlaceOf(path);
    std::vector<share::Entry> listed;
    const int error = Told(share, share.List(local, listed));
    for (share::Entry& entry : listed) entries.push_back({std::move(entry.name), entry.folder});
    return error;
}

int ModificationTime(const std::string& path, std::time_t& mtime) {
    const auto [local, share] = PlaceOf(path);
    struct stat st {};
    const int error = Told(share, share.Stat(local, st));
    if (error == 0) mtime = st.st_mtime;
    return error;
}

namespace {

// Copies the regular file from to a new file at to of the given placing and
// mode (that of from when 0), keeping from's modification time where asked.
int CopyFile(const std::string& from, const std::string& to, share::Placing placing, mode_t mode,
             bool keepTime) {
    const auto [source, in] = PlaceOf(from);
    const auto [target, out] = PlaceOf(to);
    std::unique_ptr<share::Reader> reader;
    struct stat st {};
    if (const int error = Told(in, in.OpenReader(source, reader, st))) return error;
    std::unique_ptr<share::Writer> writer;
    if (const int error =
            Told(out, out.NewFile(target, mode ? mode : st.st_mode & 0777, placing, writer)))
        return error;
    if (const int error =
            Told(out, writer->Pour(*reader, static_cast<std::uint64_t>(st.st_size), {})))
        return error;
    return Told(out, writer->Finish(keepTime ? &st.st_mtim : nullptr));
}

// Reads at most count bytes from the start of a regular file; EFBIG, with
// nothing kept, once it holds more than limit.
int ReadContent(const std::string& path, std::string& content, std::size_t count, std::size_t limit,
                std::uint64_t* found) {
    content.clear();
    const auto [local, share] = PlaceOf(path);
    std::unique_ptr<share::Reader> reader;
    struct stat st {};
    if (const int error = Told(share, share.OpenReader(local, reader, st))) return error;
    if (found) *found = static_cast<std::uint64_t>(st.st_size);
    if (static_cast<std::uintmax_t>(st.st_size) > limit) return EFBIG;
    // Exactly the length found: a big file is never held twice over while it
    // grows into a larger buffer. A file that grew meanwhile is read to its end.
    const std::size_t expected = static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), count));
    content.resize(expected);
    std::size_t size = 0;
    char probe[64 * 1024];
    for (;;) {
        if (size > limit) {
            if (found) *found = size;
            content.clear();
            content.shrink_to_fit();
            return EFBIG;
        }
        if (size == count) break;
        std::size_t n = 0;
        share::Result read;
        if (size < expected) {
            read = reader->Read(content.data() + size, expected - size, n);
        } else {
            read = reader->Read(probe, std::min(count - size, sizeof probe), n);
            if (read.ok()) content.append(probe, n);
        }
        if (!read.ok()) {
            content.clear();
            return Told(share, read);
        }
        if (n == 0) break;
        size += n;
    }
    content.resize(size);
    if (found) *found = size;
    return 0;
}

}  // namespace

int CopyFileNoReplace(const std::string& from, const std::string& to) {
    return Served("CopyFileNoReplace", to,
                  [&] { return CopyFile(from, to, share::Placing::Exclusive, 0, true); });
}

int PlaceFileNoReplace(const std::string& from, const std::string& to) {
    return Served("PlaceFileNoReplace", to,
                  [&] { return CopyFile(from, to, share::Placing::NotReplacing, 0666, false); });
}

int ReadWholeFile(const std::string& path, std::string& content, std::size_t limit,
                  std::uint64_t* size) {
    return Served("ReadWholeFile", path, [&] {
        return ReadContent(path, content, static_cast<std::size_t>(-1), limit, size);
    });
}

int ReadFileStart(const std::string& path, std::size_t count, std::string& content) {
    return ReadContent(path, content, count, static_cast<std::size_t>(-1), nullptr);
}

std::optional<FileStamp> StampOf(const std::string& path) {
    auto [local, share] = PlaceOf(path);
    struct stat st {};
    if (Told(share, share.Stat(local, st))) return std::nullopt;
    // Of the file a link leads to (only a local folder shows links).
    if (S_ISLNK(st.st_mode) && ::stat(local.c_str(), &st) != 0) return std::nullopt;
    return FileStamp{
        static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_size),
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

int WriteFileAtomic(const std::string& path, const std::string& content, bool flush) {
    const auto [local, share] = PlaceOf(path);
    return Told(share, share.WriteAtomic(local, content, flush));
}

int RenameNoReplace(const std::string& from, const std::string& to) {
    const auto [source, share] = PlaceOf(from);
    const auto [target, other] = PlaceOf(to);
    if (&share != &other) return EXDEV;
    return Told(share, share.RenameNoReplace(source, target));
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
    const std::string target = LocalPath(targetFolder);
    share::Share& share = share::ShareFor(target);
    share::Result made;
    const int error = [&] {
        if (target.empty()) return ENOENT;
        copier.Into(share);
        for (const std::string& source : sources) {
            const std::string local = LocalPath(source);
            const std::string name = SourceName(local);
            if (name.empty()) {
                own = {local, local.empty() ? kEmptyEntry : kNoNameOfItsOwn};
                return local.empty() ? ENOENT : EINVAL;
            }
            if (const int error = copier.Scan(local, Joined(target, name))) return error;
        }

        // Like the shell, refuse to copy a folder into itself (only a local
        // target has a real path to compare).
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

        made = share.MakeFolder(target);
        if (!made.ok() && made.error() != EEXIST) return made.error();
        struct stat st {};
        made = share.Stat(target, st);
        if (!made.ok()) return made.error();
        if (!S_ISDIR(st.st_mode)) return ENOTDIR;
        return copier.Run();
    }();
    if (failure)
        *failure = !error || error == ECANCELED ? CopyFailure{}
                   : own.reason.empty()         ? copier.Failure()
                                                : own;
    Told(share, {error, made.ok() ? copier.Refusal() : made.why()});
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
