/*
 * Creates folders and writes files under a root by walking the relative path one part at a time,
 * each folder opened from the descriptor of the one before. All three services begin with that
 * walk, then act on the last name through the parent's descriptor, so a folder swapped for a link
 * meanwhile cannot redirect them.
 */
#include "platform/contained.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/fd.h"

namespace varnix::platform {

namespace {

using internal::Fd;
using internal::LastError;
using internal::WriteAll;

// Opens the folder that holds relative's last part, following no link below
// root; name receives that last part.
int OpenParent(const std::string& root, const std::string& relative, Fd& folder,
               std::string& name) {
    folder = Fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return LastError();
    std::size_t begin = 0;
    for (;;) {
        const std::size_t slash = relative.find('/', begin);
        // With no slash left the count is huge and substr stops at the end: "a/b" gives "a", then
        // from begin 2 "b".
        const std::string part = relative.substr(begin, slash - begin);
        // The empty test turns away an empty path as well as "/a", "a//b" and "a/".
        if (part.empty() || part == "." || part == "..") return EINVAL;
        if (slash == std::string::npos) {
            name = part;
            return 0;
        }
        Fd next(
            ::openat(folder.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) return LastError();
        // Move assignment swaps, so next now holds the outer folder and closes it as the iteration
        // ends.
        folder = std::move(next);
        begin = slash + 1;
    }
}

}  // namespace

int MakeFolderBelow(const std::string& root, const std::string& relative) {
    Fd parent;
    std::string name;
    if (int error = OpenParent(root, relative, parent, name)) return error;
    if (::mkdirat(parent.get(), name.c_str(), 0777) != 0 && errno != EEXIST) return LastError();
    // mkdirat reports EEXIST for any kind of entry; this open succeeds only for a real folder.
    Fd made(::openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return made.valid() ? 0 : LastError();
}

int WriteFileBelow(const std::string& root, const std::string& relative, const std::string& content,
                   bool flush) {
    Fd parent;
    std::string name;
    if (int error = OpenParent(root, relative, parent, name)) return error;
    struct stat st {};
    mode_t mode = 0666;
    if (::fstatat(parent.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode)) return EISDIR;
        // A replaced file hands its permission bits to the new one, less the umask.
        if (S_ISREG(st.st_mode)) mode = st.st_mode & 0777;
    }
    static std::atomic<unsigned> counter{0};
    // The process id and counter keep concurrent writers apart, and the same folder keeps the
    // rename within one file system.
    const std::string temp = "." + name + ".tmp" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter.fetch_add(1));
    // Made anew: whatever lies under that name (a leftover, a planted link) is
    // removed, never written through.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    Fd out(::openat(parent.get(), temp.c_str(), flags, mode));
    if (!out.valid() && errno == EEXIST && ::unlinkat(parent.get(), temp.c_str(), 0) == 0)
        out = Fd(::openat(parent.get(), temp.c_str(), flags, mode));
    if (!out.valid()) return LastError();
    int error = WriteAll(out.get(), content.data(), content.size());
    if (!error && flush && ::fsync(out.get()) != 0) error = LastError();
    // Closing comes before the rename, so a late write error still leaves the old file in place.
    const int closeError = out.Close();
    if (!error) error = closeError;
    if (!error && ::renameat(parent.get(), temp.c_str(), parent.get(), name.c_str()) != 0)
        error = LastError();
    if (error) ::unlinkat(parent.get(), temp.c_str(), 0);
    return error;
}

int AppendFileBelow(const std::string& root, const std::string& relative, const std::string& text) {
    Fd parent;
    std::string name;
    if (int error = OpenParent(root, relative, parent, name)) return error;
    // No blocking on a pipe planted in the file's place.
    Fd out(::openat(parent.get(), name.c_str(),
                    O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!out.valid()) return LastError();
    struct stat st {};
    // Asks about the open descriptor rather than the name, so the entry checked is the one
    // written.
    if (::fstat(out.get(), &st) != 0) return LastError();
    if (!S_ISREG(st.st_mode)) return EINVAL;
    if (st.st_nlink > 1) return EMLINK;
    return WriteAll(out.get(), text.data(), text.size());
}

}  // namespace varnix::platform
