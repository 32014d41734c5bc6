#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/fd.h"
#include "platform/text.h"
#include "share/smb/smb.h"
#include "share/smb/smb_context.h"

namespace varnix::platform::smb::internal {

namespace {

using Clock = std::chrono::steady_clock;

// An SMB1 NEGOTIATE offering SMB2 too: every SMB server answers it, with
// either protocol, or closes the connection. One that answers in SMB1,
// choosing its first dialect, speaks only SMB1.
std::string NegotiateRequest() {
    static const char kDialects[] = "\x02NT LM 0.12\0\x02SMB 2.002\0\x02SMB 2.???";
    const std::string dialects(kDialects, sizeof kDialects);
    std::string smb("\xFFSMB\x72\0\0\0\0\x18\x01\xC8", 12);
    smb.append(14, '\0');                       // PID high, signature, reserved, TID
    smb += std::string("\xFF\xFE\0\0\0\0", 6);  // PID, UID, MID
    smb += '\0';                                // no words
    smb += static_cast<char>(dialects.size() & 0xFF);
    smb += static_cast<char>(dialects.size() >> 8);
    smb += dialects;
    std::string packet(1, '\0');  // a NetBIOS session message: its length, big-endian
    packet += static_cast<char>((smb.size() >> 16) & 0xFF);
    packet += static_cast<char>((smb.size() >> 8) & 0xFF);
    packet += static_cast<char>(smb.size() & 0xFF);
    return packet + smb;
}

int MsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for events on fd until deadline: 0, ETIMEDOUT or the error number.
int WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, MsLeft(deadline));
        if (n > 0) return 0;
        if (n == 0) return ETIMEDOUT;
        if (errno != EINTR) return errno;
    }
}

// NetBIOS header, SMB1 header, word count and the chosen dialect's index.
constexpr std::size_t kDialectEnd = 4 + 32 + 1 + 2;

// As much of the answer as tells its protocol and dialect, or what came
// before the connection closed or the deadline passed.
std::string ReadAnswerStart(int fd, Clock::time_point deadline) {
    std::string answer;
    char buffer[kDialectEnd];
    while (answer.size() < kDialectEnd) {
        const ssize_t n = ::recv(fd, buffer, kDialectEnd - answer.size(), 0);
        if (n > 0) {
            answer.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (WaitFor(fd, POLLIN, deadline) != 0) break;
        } else {
            break;
        }
    }
    return answer;
}

bool OnlySmb1Answer(const std::string& answer) {
    if (answer.size() < kDialectEnd || answer.compare(4, 5, "\xFFSMB\x72") != 0) return false;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(answer[i]); };
    return byte(36) >= 1 && byte(37) == 0 && byte(38) == 0;  // words, then dialect 0 (NT LM 0.12)
}

// Connects to one address and asks for an answer; 0 when one comes (even a
// closed connection: something listens and decides).
int AskAddress(const addrinfo& address, Clock::time_point deadline) {
    platform::internal::Fd fd(::socket(address.ai_family,
                                       address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                       address.ai_protocol));
    if (!fd.valid()) return errno;
    if (::connect(fd.get(), address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) return errno;
        if (const int error = WaitFor(fd.get(), POLLOUT, deadline)) return error;
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
        if (error) return error;
    }
    static const std::string request = NegotiateRequest();
    if (::send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN)
        return 0;  // refused at once: it answers
    if (const int error = WaitFor(fd.get(), POLLIN, deadline)) return error;
    return OnlySmb1Answer(ReadAnswerStart(fd.get(), deadline)) ? kOnlySmb1 : 0;
}

int AskMachine(const std::string& machine, int port, int waitMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(machine.c_str(), service.c_str(), &hints, &found) != 0) {
        // A NetBIOS name may be known to Samba's own resolver alone; a DNS or
        // .local name that does not resolve belongs to no machine.
        return machine.find('.') == std::string::npos ? 0 : EHOSTUNREACH;
    }
    int error = EHOSTUNREACH;
    for (const addrinfo* a = found; a && MsLeft(deadline) > 0; a = a->ai_next) {
        error = AskAddress(*a, deadline);
        if (error == 0) break;
    }
    ::freeaddrinfo(found);
    return error;
}

struct Check {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int error = 0;
    Clock::time_point finishedAt;
};

struct Checks {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Check>> byMachine;
};

Checks& TheChecks() {
    static Checks checks;
    return checks;
}

// A check of machine that is running or has just ended, else a new one.
std::shared_ptr<Check> StartCheck(const std::string& machine) {
    Checks& checks = TheChecks();
    std::lock_guard lock(checks.mutex);
    std::shared_ptr<Check>& slot = checks.byMachine[AsciiLower(machine)];
    if (slot) {
        std::lock_guard checkLock(slot->mutex);
        if (!slot->finished || Clock::now() - slot->finishedAt < std::chrono::seconds(5))
            return slot;
    }
    auto check = std::make_shared<Check>();
    const int port = SmbPortOf(machine);
    const int waitMs = std::min(kReachWaitMs, SmbTimeoutSeconds() * 1000);
    auto task = [check, machine, port, waitMs] {
        const int error = AskMachine(machine, port, waitMs);
        std::lock_guard checkLock(check->mutex);
        check->error = error;
        check->finished = true;
        check->finishedAt = Clock::now();
        check->done.notify_all();
    };
    try {
        std::thread(task).detach();
    } catch (const std::system_error&) {
        task();
    }
    slot = check;
    return check;
}

}  // namespace

void StartReachChecks(const std::vector<std::string>& machines) {
    for (const std::string& machine : machines) StartCheck(machine);
}

int AwaitReach(const std::string& machine) {
    const std::shared_ptr<Check> check = StartCheck(machine);
    std::unique_lock lock(check->mutex);
    check->done.wait(lock, [&] { return check->finished; });
    return check->error;
}

}  // namespace varnix::platform::smb::internal
