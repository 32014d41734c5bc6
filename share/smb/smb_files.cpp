#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/fd.h"
#include "platform/files.h"
#include "platform/temp_name.h"
#include "share/smb/smb.h"
#include "share/smb/smb_context.h"

namespace varnix::platform::smb {

namespace {

using internal::CallLock;
using internal::Lease;

int Errno() { return errno != 0 ? errno : EIO; }

enum class Access { Read, Write };

// Set while this thread probes a share: a search never asks for a password.
thread_local bool tProbing = false;

// Whether the share of url lets context in: a refused write is then a refusal
// of the write, not of the user. CallLock() held.
bool ShareLetsIn(SMBCCTX* context, const std::string& url) {
    struct stat st {};
    const std::string share = internal::ShareUrl(url);
    return !share.empty() && smbc_getFunctionStat(context)(context, share.c_str(), &st) == 0;
}

// Runs op(context) for the share of url with a context of lease: as a
// guest, then as the user where a guest is refused and credentials are at
// hand. op returns 0 or the error number and is called with CallLock() held.
template <class Op>
int WithShare(Lease& lease, const std::string& url, Access access, Op op) {
    if (const int error = internal::Unanswered(url)) return error;
    bool asUser = internal::NeedsUser(url);
    for (;;) {
        SMBCCTX* context = lease.ContextFor(url, asUser);
        if (!context) return Errno();
        int error = 0;
        bool writeRefused = false;
        {
            auto call = CallLock();
            errno = 0;
            error = op(context);
            if ((error == EACCES || error == EPERM) && access == Access::Write)
                writeRefused = ShareLetsIn(context, url);
        }
        if (error == ETIMEDOUT) internal::MarkUnanswered(url);
        if (error == EROFS) {
            internal::WriteRefused(url);
            return error;
        }
        if (error == EACCES || error == EPERM) {
            if (!asUser && internal::TryUser(url, writeRefused)) {
                asUser = true;
                continue;
            }
            if (!asUser && !tProbing) {
                // Asked with no call held: the window answering may read a share itself.
                if (const auto question = internal::TakeQuestion(url)) {
                    auto credentials = question();
                    if (credentials) {
                        internal::KeepShareCredentials(url, std::move(*credentials));
                        asUser = true;
                        continue;
                    }
                }
            }
            if (asUser) internal::UserRefused(url, writeRefused);
            return error;
        }
        if (error != 0 && internal::SpeaksOnlySmb1(url, error)) return error;
        internal::AccessGranted();
        return error;
    }
}

// The same with a lease of its own for the one operation.
template <class Op>
int WithShare(const std::string& url, Access access, Op op) {
    Lease lease;
    return WithShare(lease, url, access, op);
}

// An open file on a share; closed (and the close's error dropped) when it goes.
class SmbFile {
  public:
    SmbFile() = default;
    SmbFile(const SmbFile&) = delete;
    SmbFile& operator=(const SmbFile&) = delete;
    ~SmbFile() { Close(); }

    int Open(const std::string& url, int flags, mode_t mode) {
        url_ = url;
        const Access access =
            (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0 ? Access::Write : Access::Read;
        // The file's context stays this file's until it is closed.
        if (!lease_) lease_.emplace();
        return WithShare(*lease_, url, access, [&](SMBCCTX* context) {
            file_ = smbc_getFunctionOpen(context)(context, url.c_str(), flags, mode);
            if (!file_) return Errno();
            context_ = context;
            return 0;
        });
    }

    // Reads up to size bytes; the count, or -1 with the error in error.
    ssize_t Read(char* buffer, std::size_t size, int& error) {
        auto call = CallLock();
        errno = 0;
        const ssize_t n = smbc_getFunctionRead(context_)(context_, file_, buffer, size);
        if (n < 0) Failed(error = Errno());
        return n;
    }

    int WriteAll(const char* data, std::size_t size) {
        while (size > 0) {
            auto call = CallLock();
            errno = 0;
            const ssize_t n = smbc_getFunctionWrite(context_)(context_, file_, data, size);
            if (n <= 0) return Failed(n < 0 ? Errno() : EIO);
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return 0;
    }

    // Writes all of data at offset.
    int WriteAt(std::uint64_t offset, const char* data, std::size_t size) {
        {
            auto call = CallLock();
            errno = 0;
            if (smbc_getFunctionLseek(context_)(context_, file_, static_cast<off_t>(offset),
                                                SEEK_SET) < 0)
                return Failed(Errno());
        }
        return WriteAll(data, size);
    }

    int Stat(struct stat& st) {
        auto call = CallLock();
        errno = 0;
        if (smbc_getFunctionFstat(context_)(context_, file_, &st) != 0) return Failed(Errno());
        return 0;
    }

    int Close() {
        if (!file_) return 0;
        if (const int error = internal::Unanswered(url_)) {
            // Closing would wait out the time-out twice more; the library
            // lets the handle go with its context.
            file_ = nullptr;
            return error;
        }
        auto call = CallLock();
        errno = 0;
        const int result = smbc_getFunctionClose(context_)(context_, file_);
        file_ = nullptr;
        return result == 0 ? 0 : Failed(Errno());
    }

  private:
    int Failed(int error) {
        if (error == ETIMEDOUT) internal::MarkUnanswered(url_);
        return error;
    }

    std::optional<Lease> lease_;  // declared first: it goes after the file is closed
    std::string url_;
    SMBCCTX* context_ = nullptr;
    SMBCFILE* file_ = nullptr;
};

int StatUrl(const std::string& url, struct stat& st) {
    return WithShare(url, Access::Read, [&](SMBCCTX* context) {
        return smbc_getFunctionStat(context)(context, url.c_str(), &st) == 0 ? 0 : Errno();
    });
}

int Unlink(const std::string& url) {
    return WithShare(url, Access::Write, [&](SMBCCTX* context) {
        return smbc_getFunctionUnlink(context)(context, url.c_str()) == 0 ? 0 : Errno();
    });
}

int Rmdir(const std::string& url) {
    return WithShare(url, Access::Write, [&](SMBCCTX* context) {
        return smbc_getFunctionRmdir(context)(context, url.c_str()) == 0 ? 0 : Errno();
    });
}

int Mkdir(const std::string& url) {
    return WithShare(url, Access::Write, [&](SMBCCTX* context) {
        return smbc_getFunctionMkdir(context)(context, url.c_str(), 0777) == 0 ? 0 : Errno();
    });
}

// Renames, replacing an existing target (the library unlinks it first).
int RenameReplacing(const std::string& from, const std::string& to) {
    return WithShare(from, Access::Write, [&](SMBCCTX* context) {
        return smbc_getFunctionRename(context)(context, from.c_str(), context, to.c_str()) == 0
                   ? 0
                   : Errno();
    });
}

struct Listed {
    std::string name;
    bool folder;
};

int List(const std::string& url, std::vector<Listed>& entries) {
    entries.clear();
    return WithShare(url, Access::Read, [&](SMBCCTX* context) {
        SMBCFILE* dir = smbc_getFunctionOpendir(context)(context, url.c_str());
        if (!dir) return Errno();
        int error = 0;
        for (;;) {
            errno = 0;
            const smbc_dirent* item = smbc_getFunctionReaddir(context)(context, dir);
            if (!item) {
                error = errno;
                break;
            }
            const std::string name(item->name);
            if (name == "." || name == "..") continue;
            entries.push_back({name, item->smbc_type == SMBC_DIR});
        }
        smbc_getFunctionClosedir(context)(context, dir);
        return error;
    });
}

std::string Dirname(const std::string& url) {
    const std::size_t slash = url.rfind('/');
    return slash == std::string::npos ? std::string() : url.substr(0, slash);
}

std::string Basename(const std::string& url) {
    const std::size_t slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

// A new file beside url, hidden and never ending in its extension, so that a
// watcher of the folder does not take it for the real one. name receives it.
int OpenTempBeside(const std::string& url, SmbFile& file, std::string& name) {
    const std::string base = Basename(url).substr(0, 200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = Dirname(url) + "/." + base + ".tmp" + RandomSuffix();
        const int error = file.Open(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

constexpr std::size_t kChunk = 4u << 20;

// A file of at least this size is written in pieces by several connections
// at once: the library has one write in flight per file handle, so one
// handle waits a round trip for each piece.
constexpr std::uint64_t kPiecesFrom = 3 * kChunk;

// Helpers writing pieces, in all copies together: at most SmbFilesInFlight().
std::atomic<int> gPieceHelpers{0};

// Reads size bytes at offset of the local file fd.
int ReadAt(int fd, std::uint64_t offset, char* buffer, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return platform::internal::LastError();
        if (n == 0) return EIO;  // the file shrank while it was copied
        buffer += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Copies size bytes of the local file fd into out (the new file at url) in
// kChunk pieces, out's handle and helpers' handles of their own (each on a
// connection of its own) writing at once. onChunk is called on this thread
// only. Every helper's handle is closed before this returns; 0 or the first
// error number.
int PumpInPieces(int fd, std::uint64_t size, SmbFile& out, const std::string& url,
                 const std::function<bool(std::uint64_t)>& onChunk) {
    const std::uint64_t pieces = (size + kChunk - 1) / kChunk;
    std::atomic<std::uint64_t> next{0}, written{0};
    std::atomic<int> firstError{0};
    std::uint64_t reported = 0;  // by this thread
    const auto fail = [&](int error) {
        int none = 0;
        firstError.compare_exchange_strong(none, error);
    };
    // Takes pieces until none is left or a writer failed.
    const auto writePieces = [&](SmbFile& file, char* buffer, bool reports) {
        for (;;) {
            if (firstError.load()) return;
            const std::uint64_t piece = next.fetch_add(1);
            if (piece >= pieces) return;
            const std::uint64_t offset = piece * kChunk;
            const std::size_t length =
                static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - offset));
            if (const int error = ReadAt(fd, offset, buffer, length)) return fail(error);
            if (const int error = file.WriteAt(offset, buffer, length)) return fail(error);
            written += length;
            if (reports && onChunk) {
                const std::uint64_t now = written.load();
                if (!onChunk(now - reported)) return fail(ECANCELED);
                reported = now;
            }
        }
    };
    std::vector<std::thread> helpers;
    const int wanted = static_cast<int>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(SmbFilesInFlight() - 1), pieces - 1));
    for (int i = 0; i < wanted; ++i) {
        if (gPieceHelpers.fetch_add(1) >= SmbFilesInFlight()) {
            --gPieceHelpers;
            break;
        }
        helpers.emplace_back([&] {
            SmbFile file;
            int error = file.Open(url, O_WRONLY, 0);
            if (!error) {
                const auto buffer = std::make_unique<char[]>(kChunk);
                writePieces(file, buffer.get(), false);
                error = file.Close();
            }
            if (error) fail(error);
            --gPieceHelpers;
        });
    }
    {
        const auto buffer = std::make_unique<char[]>(kChunk);
        writePieces(out, buffer.get(), true);
    }
    for (std::thread& helper : helpers) helper.join();
    if (const int error = firstError.load()) return error;
    // What the helpers wrote after this thread's last piece.
    if (onChunk && written.load() > reported && !onChunk(written.load() - reported))
        return ECANCELED;
    return 0;
}

// Renames source to target (URLs) unless target exists. The library's rename
// replaces an existing target (it removes it and tries again), and SMB has no
// second name to link: look, then rename. The gap between the two is the one
// moment where a file appearing could be replaced.
int RenameNoReplaceUrl(const std::string& source, const std::string& target) {
    struct stat st {};
    const int error = StatUrl(target, st);
    if (error == 0) return EEXIST;
    if (error != ENOENT) return error;
    return RenameReplacing(source, target);
}

int DeleteTree(const std::string& path) {
    const std::string target = SmbUrl(path);
    struct stat st {};
    if (const int error = StatUrl(target, st)) return error;
    if (!S_ISDIR(st.st_mode)) return Unlink(target);
    std::vector<Listed> entries;
    if (const int error = List(target, entries)) return error;
    int first = 0;
    for (const Listed& entry : entries) {
        const std::string child = path + "/" + entry.name;
        const int error = entry.folder ? DeleteTree(child) : Unlink(SmbUrl(child));
        if (error == ETIMEDOUT) return error;  // nothing more will be answered
        if (!first) first = error;
    }
    const int error = Rmdir(target);
    return first ? first : error;
}

// The result of a service that ended with error: with why the share refused
// it, when it did.
share::Result Told(int error) {
    share::Refusal why = internal::TakeRefusal();
    if (error == 0) return 0;
    return {error, std::move(why)};
}

// Runs op, its result told with why the share refused it.
template <class Op>
share::Result Told(Op op) {
    internal::TakeRefusal();
    return Told(op());
}

class SmbReader : public share::Reader {
  public:
    explicit SmbReader(std::unique_ptr<SmbFile> file) : file_(std::move(file)) {}
    share::Result Read(char* buffer, std::size_t size, std::size_t& count) override {
        return Told([&] {
            int error = 0;
            const ssize_t n = file_->Read(buffer, size, error);
            count = n > 0 ? static_cast<std::size_t>(n) : 0;
            return n < 0 ? error : 0;
        });
    }

  private:
    std::unique_ptr<SmbFile> file_;
};

class SmbWriter : public share::Writer {
  public:
    SmbWriter(std::unique_ptr<SmbFile> file, std::string written, std::string target,
              share::Placing placing)
        : file_(std::move(file)),
          written_(std::move(written)),
          target_(std::move(target)),
          placing_(placing) {}
    ~SmbWriter() override {
        if (finished_) return;
        file_->Close();
        Unlink(written_);
    }

    share::Result Write(std::string_view data) override {
        return Told([&] { return file_->WriteAll(data.data(), data.size()); });
    }

    share::Result Pour(share::Reader& in, std::uint64_t size,
                       const std::function<bool(std::uint64_t)>& onChunk) override {
        internal::TakeRefusal();
        if (in.LocalFd() >= 0 && size >= kPiecesFrom && internal::CallsRunAtOnce())
            return Told(PumpInPieces(in.LocalFd(), size, *file_, written_, onChunk));
        const auto buffer = std::make_unique<char[]>(kChunk);
        for (;;) {
            std::size_t n = 0;
            if (share::Result read = in.Read(buffer.get(), kChunk, n); !read.ok()) return read;
            if (n == 0) return 0;
            if (const int error = file_->WriteAll(buffer.get(), n)) return Told(error);
            if (onChunk && !onChunk(n)) return ECANCELED;
        }
    }

    share::Result Finish(const timespec* mtime) override {
        return Told([&] {
            if (const int error = file_->Close()) return error;
            if (placing_ == share::Placing::Replacing)
                if (const int error = RenameReplacing(written_, target_)) return error;
            if (placing_ == share::Placing::NotReplacing)
                if (const int error = RenameNoReplaceUrl(written_, target_)) return error;
            finished_ = true;
            if (mtime) KeepTime(*mtime);
            return 0;
        });
    }

  private:
    // A copy with a fresh time is still a good copy.
    void KeepTime(const timespec& mtime) {
        timeval times[2] = {};
        ::gettimeofday(&times[0], nullptr);
        times[1].tv_sec = mtime.tv_sec;
        times[1].tv_usec = mtime.tv_nsec / 1000;
        WithShare(target_, Access::Write, [&](SMBCCTX* context) {
            return smbc_getFunctionUtimes(context)(context, target_.c_str(), times) == 0 ? 0
                                                                                         : Errno();
        });
        internal::TakeRefusal();
    }

    std::unique_ptr<SmbFile> file_;
    std::string written_, target_;  // URLs
    share::Placing placing_;
    bool finished_ = false;
};

// Paths here are local paths of a share over SMB ("smb://NAME/SHARE/rest"),
// made into the library's URLs.
class SmbShare : public share::Share {
  public:
    share::Result Stat(const std::string& path, struct stat& st) override {
        return Told([&] { return StatUrl(SmbUrl(path), st); });
    }

    share::Result List(const std::string& path, std::vector<share::Entry>& entries) override {
        entries.clear();
        return Told([&] {
            std::vector<Listed> listed;
            const int error = smb::List(SmbUrl(path), listed);
            for (Listed& entry : listed) entries.push_back({std::move(entry.name), entry.folder});
            return error;
        });
    }

    share::Result MakeFolder(const std::string& path) override {
        return Told([&] { return Mkdir(SmbUrl(path)); });
    }

    share::Result RemoveFile(const std::string& path) override {
        return Told([&] { return Unlink(SmbUrl(path)); });
    }

    share::Result RemoveFolder(const std::string& path) override {
        return Told([&] { return Rmdir(SmbUrl(path)); });
    }

    share::Result RemoveTree(const std::string& path) override {
        return Told([&] { return DeleteTree(path); });
    }

    share::Result OpenReader(const std::string& path, std::unique_ptr<share::Reader>& reader,
                             struct stat& st) override {
        return Told([&] {
            const std::string url = SmbUrl(path);
            // The library opens a folder as a listing: ask first.
            if (const int error = StatUrl(url, st)) return error;
            if (S_ISDIR(st.st_mode)) return EISDIR;
            auto file = std::make_unique<SmbFile>();
            if (const int error = file->Open(url, O_RDONLY, 0)) return error;
            if (const int error = file->Stat(st)) return error;
            if (S_ISDIR(st.st_mode)) return EISDIR;
            if (!S_ISREG(st.st_mode)) return EINVAL;
            reader = std::make_unique<SmbReader>(std::move(file));
            return 0;
        });
    }

    share::Result CreateExclusive(const std::string& path, std::string_view content) override {
        return Told([&] {
            const std::string target = SmbUrl(path);
            SmbFile out;
            if (const int error = out.Open(target, O_WRONLY | O_CREAT | O_EXCL, 0666)) return error;
            int error = out.WriteAll(content.data(), content.size());
            if (const int closeError = out.Close(); !error) error = closeError;
            if (error) Unlink(target);
            return error;
        });
    }

    // No flush of its own: the server answers a close once the file is written.
    share::Result WriteAtomic(const std::string& path, std::string_view content, bool) override {
        return Told([&] {
            const std::string target = SmbUrl(path);
            struct stat st {};
            const int statError = StatUrl(target, st);
            if (statError != 0 && statError != ENOENT) return statError;
            if (statError == 0) {
                if (S_ISDIR(st.st_mode)) return EISDIR;
                if ((st.st_mode & 0222) == 0) return EACCES;  // a rename would replace it
            }
            SmbFile out;
            std::string temp;
            if (const int error = OpenTempBeside(target, out, temp)) return error;
            int error = out.WriteAll(content.data(), content.size());
            if (const int closeError = out.Close(); !error) error = closeError;
            if (!error) error = RenameReplacing(temp, target);
            if (error) Unlink(temp);
            return error;
        });
    }

    share::Result RenameNoReplace(const std::string& from, const std::string& to) override {
        return Told([&] { return RenameNoReplaceUrl(SmbUrl(from), SmbUrl(to)); });
    }

    share::Result NewFile(const std::string& path, mode_t mode, share::Placing placing,
                          std::unique_ptr<share::Writer>& writer) override {
        return Told([&] {
            const std::string target = SmbUrl(path);
            auto out = std::make_unique<SmbFile>();
            std::string written = target;
            if (placing == share::Placing::Exclusive) {
                if (const int error = out->Open(target, O_WRONLY | O_CREAT | O_EXCL, mode))
                    return error;
            } else {
                if (placing == share::Placing::NotReplacing) {
                    struct stat existing {};
                    if (StatUrl(target, existing) == 0) return EEXIST;  // before any copying
                }
                if (const int error = OpenTempBeside(target, *out, written)) return error;
            }
            writer =
                std::make_unique<SmbWriter>(std::move(out), std::move(written), target, placing);
            return 0;
        });
    }

    // Each file costs round trips: several at once, each on a connection of its own.
    int FilesAtOnce() override { return smb::FilesAtOnce(); }

    std::string UnfitName(std::string_view name) override { return ShareUnfitName(name); }
};

}  // namespace

int FilesAtOnce() { return internal::CallsRunAtOnce() ? SmbFilesInFlight() : 1; }

int ProbeShare(const std::string& machine, const std::string& share) {
    const std::string url = "smb://" + machine + "/" + share;
    struct stat st {};
    tProbing = true;
    const int error = StatUrl(SmbUrl(url), st);
    tProbing = false;
    if (error == 0) return S_ISDIR(st.st_mode) ? 0 : ENOENT;
    return error;
}

share::Share& TheShare() {
    static SmbShare* share = new SmbShare;  // outlives every thread's last use
    return *share;
}

}  // namespace varnix::platform::smb
