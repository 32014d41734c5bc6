#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Where the file services' paths live: a local folder (share/local) or a
// server's share reached over SMB without a mount (share/smb). Each operation
// takes paths as LocalPath() gives them, both on the one share, and answers
// with a Result that carries why it failed: what a share told of a refused
// access travels with the call that was refused, never through state another
// thread's access could replace.
namespace varnix::share {

// Why a share refused an access, for the message of the call that was refused.
struct Refusal {
    std::string text;      // never holds a password; empty: nothing to add to the error
    std::string share;     // "NAME/SHARE" that refused, as written; may be empty
    bool password = true;  // whether a user name and password may overcome it
};

// 0 or an error number, and why when the share said more than the number does.
class [[nodiscard]] Result {
  public:
    Result(int error = 0) : error_(error) {}  // NOLINT: an error number is a result
    Result(int error, Refusal why) : error_(error), why_(std::move(why)) {}

    int error() const { return error_; }
    bool ok() const { return error_ == 0; }
    const Refusal& why() const { return why_; }

  private:
    int error_;
    Refusal why_;
};

struct Entry {
    std::string name;
    bool folder = false;
};

// An open regular file being read from its start.
class Reader {
  public:
    virtual ~Reader() = default;
    // Up to size bytes into buffer; count is 0 at the end.
    virtual Result Read(char* buffer, std::size_t size, std::size_t& count) = 0;
    // The descriptor of a local file, else -1: a share may copy from it faster.
    virtual int LocalFd() const { return -1; }
};

// A new file being written; one that is dropped unfinished is removed, so
// that no part of a file is ever left.
class Writer {
  public:
    virtual ~Writer() = default;
    virtual Result Write(std::string_view data) = 0;
    // Writes the rest of in (size bytes as found when it was opened). onChunk
    // gets each amount written on this thread and returns false to cancel
    // (ECANCELED).
    virtual Result Pour(Reader& in, std::uint64_t size,
                        const std::function<bool(std::uint64_t)>& onChunk) = 0;
    // Closes the file and puts it in place; with mtime, the file keeps that
    // modification time (a copy with a fresh time is still a good copy).
    virtual Result Finish(const timespec* mtime) = 0;
};

// Where a new file is written. Beside the name, it is written under a hidden
// name of its own and takes the name only when finished, so that a reader
// never finds part of it there and the old file stays whole until then.
enum class Placing {
    Exclusive,     // at the name, created exclusively (EEXIST when it is taken)
    Replacing,     // beside, then in place of any file of the name
    NotReplacing,  // beside, then at the name unless it is taken by then (EEXIST)
};

class Share {
  public:
    virtual ~Share() = default;

    // The entry itself, a symbolic link not followed (a share shows none).
    virtual Result Stat(const std::string& path, struct stat& st) = 0;
    // The entries of a folder, without "." and "..".
    virtual Result List(const std::string& path, std::vector<Entry>& entries) = 0;
    // A new folder; EEXIST when the name is taken.
    virtual Result MakeFolder(const std::string& path) = 0;
    virtual Result RemoveFile(const std::string& path) = 0;
    // An empty folder.
    virtual Result RemoveFolder(const std::string& path) = 0;
    // A folder and everything below it, or a file; links are never followed.
    virtual Result RemoveTree(const std::string& path) = 0;
    // A regular file (a folder is refused with EISDIR, anything else with
    // EINVAL, never waiting on a pipe); st receives what it is as opened.
    virtual Result OpenReader(const std::string& path, std::unique_ptr<Reader>& reader,
                              struct stat& st) = 0;
    // A new file holding content, never over an existing entry (EEXIST); a
    // file that could not be written whole is removed again.
    virtual Result CreateExclusive(const std::string& path, std::string_view content) = 0;
    // The whole file replaced at once: a reader sees the old or the new
    // content, never half of one; a read-only file is refused (EACCES).
    // flush: on the disk before it takes the old one's place, where the share can tell.
    virtual Result WriteAtomic(const std::string& path, std::string_view content, bool flush) = 0;
    // EEXIST when to is taken, which it never replaces.
    virtual Result RenameNoReplace(const std::string& from, const std::string& to) = 0;
    // A writer for a new file of the given mode (less the umask, where the
    // share has one).
    virtual Result NewFile(const std::string& path, mode_t mode, Placing placing,
                           std::unique_ptr<Writer>& writer) = 0;
    // How many files a copy into this share keeps in flight at once.
    virtual int FilesAtOnce() = 0;
    // Why this share cannot carry an entry of that name; empty when it can.
    virtual std::string UnfitName(std::string_view name) = 0;
};

// The share a path (as LocalPath() gives it) lies on: the program's share
// over SMB for "smb://", else the local one.
Share& ShareFor(std::string_view path);
Share& Local();

// The share over SMB of a program that reaches shares so (share/smb installs
// it as it starts); without one, a path on such a share is refused, saying so.
void UseRemote(Share* share);

// Why the last file service of this thread that reached a share over SMB was
// refused; empty after one that was not. Kept per thread, so that what one
// work is told is never another's.
const Refusal& ThreadRefusal();
void SetThreadRefusal(Refusal why);

// Gives this thread the refusal of work done on another while it lives, for
// a message of that work shown here; then what was here before.
class CarriedRefusal {
  public:
    explicit CarriedRefusal(Refusal why);
    ~CarriedRefusal();
    CarriedRefusal(const CarriedRefusal&) = delete;
    CarriedRefusal& operator=(const CarriedRefusal&) = delete;

  private:
    Refusal before_;
};

}  // namespace varnix::share
