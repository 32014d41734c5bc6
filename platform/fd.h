#pragma once
// A file descriptor owned by a scope, and the small POSIX helpers of the
// file services.

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace varnix::platform::internal {

// errno, never 0: a failure that set no error still reads as one.
inline int LastError() { return errno != 0 ? errno : EIO; }

// The folder a path is in ("." for a bare name), and its last component.
inline std::string Dirname(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

inline std::string Basename(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // 0 or the error number; a write-back failure of the file shows here.
    [[nodiscard]] int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : LastError();
    }

  private:
    int fd_;
};

// 0 or the error number; a write cut short by a signal goes on.
[[nodiscard]] inline int WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return LastError();
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Calls each(folder's descriptor, entry) for the entries of a local folder
// but "." and "..". 0 or the error number of opening or reading it.
[[nodiscard]] inline int EachEntry(const std::string& folder,
                                   const std::function<void(int, const dirent&)>& each) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return LastError();
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* item = ::readdir(dir);
        if (!item) {
            error = errno;
            break;
        }
        const std::string_view name = item->d_name;
        if (name != "." && name != "..") each(::dirfd(dir), *item);
    }
    ::closedir(dir);
    return error;
}

}  // namespace varnix::platform::internal
