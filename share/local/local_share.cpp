#include "share/local/local_share.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/fd.h"
#include "platform/temp_name.h"

namespace varnix::share {

namespace {

using platform::internal::Basename;
using platform::internal::Dirname;
using platform::internal::EachEntry;
using platform::internal::Fd;
using platform::internal::LastError;
using platform::internal::WriteAll;

// The real path of path, or empty with errno telling why.
std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string result(real);
    std::free(real);
    return result;
}

// A new file beside path, hidden and never ending in path's extension, so that
// a watcher of the folder does not take it for the real file. name receives it.
int OpenTempBeside(const std::string& path, mode_t mode, std::string& name) {
    const std::string folder = Dirname(path);
    std::string base = Basename(path).substr(0, 200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "/." + base + ".tmp" + platform::RandomSuffix();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Overwrites an existing file through its own name. Cut to the new length only
// after the content is written, so a reader never finds it empty.
int WriteInPlace(const std::string& path, std::string_view content, bool flush) {
    Fd out(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!out.valid()) return LastError();
    int error = WriteAll(out.get(), content.data(), content.size());
    if (!error && ::ftruncate(out.get(), static_cast<off_t>(content.size())) != 0)
        error = LastError();
    if (!error && flush && ::fsync(out.get()) != 0) error = LastError();
    const int closeError = out.Close();
    return error ? error : closeError;
}

constexpr std::size_t kCopyChunk = 8u << 20;   // one kernel copy call
constexpr std::size_t kBufferSize = 1u << 20;  // read/write fallback

bool OffloadUnsupported(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
           error == EBADF;
}

class LocalReader : public Reader {
  public:
    explicit LocalReader(Fd fd) : fd_(std::move(fd)) {}
    Result Read(char* buffer, std::size_t size, std::size_t& count) override {
        for (;;) {
            const ssize_t n = ::read(fd_.get(), buffer, size);
            if (n >= 0) {
                count = static_cast<std::size_t>(n);
                return 0;
            }
            if (errno != EINTR) return LastError();
        }
    }
    int LocalFd() const override { return fd_.get(); }

  private:
    Fd fd_;
};

class LocalWriter : public Writer {
  public:
    LocalWriter(Fd fd, std::string written, std::string target, Placing placing)
        : fd_(std::move(fd)),
          written_(std::move(written)),
          target_(std::move(target)),
          placing_(placing) {}
    ~LocalWriter() override {
        if (!finished_) ::unlink(written_.c_str());
    }

    Result Write(std::string_view data) override {
        return WriteAll(fd_.get(), data.data(), data.size());
    }

    // From the current offsets to the end of in, with the kernel's copy
    // offload where in is a local file, else read and write.
    Result Pour(Reader& in, std::uint64_t size,
                const std::function<bool(std::uint64_t)>& onChunk) override {
        std::uint64_t copied = 0;
        bool offload = in.LocalFd() >= 0;
        std::unique_ptr<char[]> buffer;
        for (;;) {
            std::size_t n = 0;
            if (offload) {
                const ssize_t done =
                    ::copy_file_range(in.LocalFd(), nullptr, fd_.get(), nullptr, kCopyChunk, 0);
                if (done < 0) {
                    if (errno == EINTR) continue;
                    if (!OffloadUnsupported(errno)) return LastError();
                    offload = false;
                    continue;
                }
                // Some file systems answer 0 instead of an error; read says whether it is the end.
                if (done == 0 && copied < size) {
                    offload = false;
                    continue;
                }
                n = static_cast<std::size_t>(done);
            } else {
                if (!buffer) buffer = std::make_unique<char[]>(kBufferSize);
                if (const Result read = in.Read(buffer.get(), kBufferSize, n); !read.ok())
                    return read;
                if (const int error = WriteAll(fd_.get(), buffer.get(), n)) return error;
            }
            if (n == 0) return 0;
            copied += n;
            if (onChunk && !onChunk(n)) return ECANCELED;
            // A short copy that reaches the size seen before is the end: this saves
            // the call that would only say so, a tenth of the calls for a small file.
            // A file that grew since goes on being copied to its new end.
            if (offload && copied == size && n < kCopyChunk) return 0;
        }
    }

    Result Finish(const timespec* mtime) override {
        if (mtime) {
            const timespec times[2] = {{0, UTIME_OMIT}, *mtime};
            ::futimens(fd_.get(), times);  // a copy with a fresh time is still a good copy
        }
        if (const int error = fd_.Close()) return error;
        if (placing_ == Placing::Replacing && ::rename(written_.c_str(), target_.c_str()) != 0)
            return LastError();
        if (placing_ == Placing::NotReplacing)
            if (Result placed = Local().RenameNoReplace(written_, target_); !placed.ok())
                return placed;
        finished_ = true;
        return 0;
    }

  private:
    Fd fd_;
    std::string written_, target_;
    Placing placing_;
    bool finished_ = false;
};

class LocalShare : public Share {
  public:
    Result Stat(const std::string& path, struct stat& st) override {
        return ::lstat(path.c_str(), &st) == 0 ? 0 : LastError();
    }

    Result List(const std::string& path, std::vector<Entry>& entries) override {
        entries.clear();
        return EachEntry(path, [&](int dir, const dirent& entry) {
            struct stat st {};
            const bool folder =
                ::fstatat(dir, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            entries.push_back({entry.d_name, folder});
        });
    }

    Result MakeFolder(const std::string& path) override {
        return ::mkdir(path.c_str(), 0777) == 0 ? 0 : LastError();
    }

    Result RemoveFile(const std::string& path) override {
        return ::unlink(path.c_str()) == 0 ? 0 : LastError();
    }

    Result RemoveFolder(const std::string& path) override {
        return ::rmdir(path.c_str()) == 0 ? 0 : LastError();
    }

    Result RemoveTree(const std::string& path) override {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return LastError();
        std::error_code error;
        std::filesystem::remove_all(path, error);  // never follows links out of the tree
        return error ? (error.value() != 0 ? error.value() : EIO) : 0;
    }

    Result OpenReader(const std::string& path, std::unique_ptr<Reader>& reader,
                      struct stat& st) override {
        Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (!in.valid()) return LastError();
        if (::fstat(in.get(), &st) != 0) return LastError();
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (!S_ISREG(st.st_mode)) return EINVAL;
        reader = std::make_unique<LocalReader>(std::move(in));
        return 0;
    }

    Result CreateExclusive(const std::string& path, std::string_view content) override {
        Fd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
        if (!out.valid()) return LastError();
        int error = WriteAll(out.get(), content.data(), content.size());
        if (const int closeError = out.Close(); !error) error = closeError;
        if (error) ::unlink(path.c_str());
        return error;
    }

    // Where no file can be made beside it (a folder this user may not write,
    // holding a file they may), the existing file is written in place. An
    // existing file keeps its permissions; a symbolic link is written through
    // to its target.
    Result WriteAtomic(const std::string& path, std::string_view content, bool flush) override {
        std::string target = path;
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

    // A rename that refuses to replace, else a link and then removal of the
    // old name, else (a file system with neither, e.g. some shares) a look for
    // the name and then a rename.
    Result RenameNoReplace(const std::string& from, const std::string& to) override {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return LastError();
        // The file system cannot rename without replacing: a second name, then the old one goes.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());  // the file is in place either way
            return 0;
        }
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return LastError();
        // Neither (e.g. a share without links): look, then rename. The gap between the two
        // is the one case where a file appearing at that moment could be replaced.
        struct stat st {};
        if (::lstat(to.c_str(), &st) == 0) return EEXIST;
        if (errno != ENOENT) return LastError();
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : LastError();
    }

    Result NewFile(const std::string& path, mode_t mode, Placing placing,
                   std::unique_ptr<Writer>& writer) override {
        std::string written = path;
        Fd out(placing == Placing::Exclusive
                   ? ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode)
                   : OpenTempBeside(path, mode, written));
        if (!out.valid()) return LastError();
        writer = std::make_unique<LocalWriter>(std::move(out), std::move(written), path, placing);
        return 0;
    }

    // One file after another: the kernel's copy is as fast as the disk.
    int FilesAtOnce() override { return 1; }

    // A local folder, or a mounted share that refuses what it cannot carry
    // itself (what it carries depends on the mount).
    std::string UnfitName(std::string_view) override { return {}; }
};

}  // namespace

Share& Local() {
    static LocalShare share;
    return share;
}

}  // namespace varnix::share
