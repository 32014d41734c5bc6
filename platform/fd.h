#pragma once
// A file descriptor owned by a scope, for the POSIX file services.

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <utility>

namespace varnix::platform::internal {

// errno, never 0: a failure that set no error still reads as one.
inline int LastError() { return errno != 0 ? errno : EIO; }

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // 0 or the error number; a write-back failure of the file shows here.
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : LastError();
    }

  private:
    int fd_;
};

// 0 or the error number; a write cut short by a signal goes on.
inline int WriteAll(int fd, const char* data, std::size_t size) {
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

}  // namespace varnix::platform::internal
