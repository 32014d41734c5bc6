// The data copy into a far share over SMB: the Samba server that
// scripts/bench-smb starts, reached through a relay on 127.0.0.1 that holds
// back every piece of data VARNIX_BENCH_SMB_DELAY_MS (5) each way, a 10 ms
// round trip, as a server in another building or over a VPN. CopyTree against
// smbclient (`mput` of the small files, `put` of the big file) through the
// same relay. VARNIX_BENCH_FAR_FILES (300) files of 4 KiB and one file of
// VARNIX_BENCH_FAR_BIG_MB (200) MiB; VARNIX_BENCH_COPY_ROUNDS (3). Targets:
// at most 0.5 for the small files, at most 1.1 for the big file.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/smb_versus.h"

namespace {

using varnix::bench::Env;
using varnix::bench::EnvNumber;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Carries one direction of a connection: what is read is written on after
// the delay, never sooner, while more is read meanwhile (the delay is of
// latency, not of bandwidth). Holds at most kHeld bytes at a time.
class DelayedPipe {
  public:
    // Both threads start in the body, after every member is built, because they use the mutex and
    // the queue at once. The descriptors stay the caller's: the pipe shuts them down but does not
    // close them.
    DelayedPipe(int from, int to, std::chrono::microseconds delay)
        : from_(from), to_(to), delay_(delay) {
        reader_ = std::thread([this] { Read(); });
        writer_ = std::thread([this] { Write(); });
    }
    // Blocks until this direction has ended, so the lifetime of the object is that of the traffic
    // it carries.
    ~DelayedPipe() {
        reader_.join();
        writer_.join();
    }

  private:
    // 64 MiB, tested before a piece is added, so one read of up to 1 MiB can go past it. With a
    // delay of 5 ms this still lets about 12.5 GiB a second through.
    static constexpr std::size_t kHeld = 64u << 20;
    struct Piece {
        Clock::time_point due;
        std::string data;
    };

    void Read() {
        std::vector<char> buffer(1 << 20);
        for (;;) {
            // Read without the lock, so the writer can go on while no data comes. End of stream
            // and an error both end the direction.
            const ssize_t n = ::read(from_, buffer.data(), buffer.size());
            std::unique_lock lock(mutex_);
            if (n <= 0) {
                ended_ = true;
                changed_.notify_all();
                return;
            }
            // Waits for room. The failed_ test is needed because a writer that has given up frees
            // no more room, and the destructor would wait for this thread forever.
            changed_.wait(lock, [&] { return held_ < kHeld || failed_; });
            if (failed_) return;
            // One reader and one fixed delay keep the queue in order of due time, so the writer
            // need only look at the front.
            pieces_.push_back({Clock::now() + delay_, std::string(buffer.data(), n)});
            held_ += static_cast<std::size_t>(n);
            changed_.notify_all();
        }
    }

    void Write() {
        for (;;) {
            Piece piece;
            {
                std::unique_lock lock(mutex_);
                // The end of input alone does not stop the writer: pieces still queued are sent
                // first. Once the queue is empty the sending side is shut down, which passes the
                // end of stream on while the other direction may still run.
                changed_.wait(lock, [&] { return !pieces_.empty() || ended_; });
                if (pieces_.empty()) break;
                piece = std::move(pieces_.front());
                pieces_.pop_front();
                held_ -= piece.data.size();
                changed_.notify_all();
            }
            // Waits for a point in time, not for a duration: pieces queued at 0 and 1 ms leave at
            // 5 and 6 ms, not at 5 and 10. The lock is free meanwhile, so reading continues.
            std::this_thread::sleep_until(piece.due);
            const char* data = piece.data.data();
            std::size_t size = piece.data.size();
            while (size > 0) {
                const ssize_t n = ::write(to_, data, size);
                if (n <= 0) {
                    std::lock_guard lock(mutex_);
                    // The flag frees a reader waiting for room; the shutdown below frees one
                    // blocked in read().
                    failed_ = true;
                    changed_.notify_all();
                    ::shutdown(from_, SHUT_RD);
                    return;
                }
                data += n;
                size -= static_cast<std::size_t>(n);
            }
        }
        ::shutdown(to_, SHUT_WR);
    }

    int from_, to_;
    std::chrono::microseconds delay_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Piece> pieces_;
    std::size_t held_ = 0;
    // Guarded by mutex_, as are the queue and held_. The reader sets ended_, the writer failed_.
    bool ended_ = false, failed_ = false;
    std::thread reader_, writer_;
};

// Listens on 127.0.0.1 and relays each connection to 127.0.0.1:target with
// the delay each way. Runs until the process ends.
class Relay {
  public:
    // Binds to port 0, so the system picks a free port, and getsockname() tells which. If a step
    // fails, port_ stays 0 and no thread starts; callers test Port() for that.
    Relay(int target, std::chrono::microseconds delay) : target_(target), delay_(delay) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 64) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        // The detached thread keeps using this object, which therefore must never be destroyed.
        std::thread([this] { Accept(); }).detach();
    }
    int Port() const { return port_; }

  private:
    // Without this, small writes could be held back until earlier ones are acknowledged, adding
    // latency beyond the chosen delay.
    static void NoDelay(int fd) {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }

    void Accept() {
        for (;;) {
            // Close-on-exec keeps programs started by the benchmark from inheriting the socket and
            // holding the connection open.
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<std::uint16_t>(target_));
            if (server < 0 ||
                ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(client);
                if (server >= 0) ::close(server);
                continue;
            }
            NoDelay(client);
            NoDelay(server);
            // Takes copies, one thread per connection. The inner block ends only when both pipes
            // have joined their threads, so neither descriptor is closed while in use.
            std::thread([client, server, delay = delay_] {
                { DelayedPipe up(client, server, delay), down(server, client, delay); }
                ::close(client);
                ::close(server);
            }).detach();
        }
    }

    int target_;
    std::chrono::microseconds delay_;
    int listener_ = -1;
    int port_ = 0;
};

// Made on first use and deliberately not deleted, as its accept thread has no end.
Relay& TheRelay() {
    static Relay* relay =
        new Relay(static_cast<int>(EnvNumber("VARNIX_SMB_PORT", 445)),
                  std::chrono::microseconds(EnvNumber("VARNIX_BENCH_SMB_DELAY_MS", 5) * 1000));
    return *relay;
}

const std::string& Sources() {
    static const std::string root = [] {
        std::string folder = varnix::bench::NewSourceFolder("varnix-bench-far-");
        varnix::bench::RandomFiles files;
        fs::create_directories(folder + "/big");
        files.Write(folder + "/big/disc.iso",
                    static_cast<std::size_t>(EnvNumber("VARNIX_BENCH_FAR_BIG_MB", 200)) << 20);
        const long count = EnvNumber("VARNIX_BENCH_FAR_FILES", 300);
        for (long i = 0; i < count; ++i) {
            const std::string sub = folder + "/small/d" + std::to_string(i / 100);
            // Files 0, 100 and 200 open the folders d0, d1 and d2 when there are 300.
            if (i % 100 == 0) fs::create_directories(sub);
            files.Write(sub + "/file" + std::to_string(i) + ".dat", 4096);
        }
        return folder;
    }();
    return root;
}

void Compare(benchmark::State& state, const std::string& name, const char* label) {
    // Checked first, so a run without a server neither starts the relay nor writes the source
    // files.
    if (!varnix::bench::SambaGiven(
            state, "needs a Samba server: run BENCH=bench_smb_latency scripts/bench-smb"))
        return;
    if (TheRelay().Port() == 0) {
        state.SkipWithError("the relay cannot listen");
        return;
    }
    varnix::bench::Versus versus;
    varnix::bench::CopyVersusSmbclient(state, Sources(), name, TheRelay().Port(), versus);
    std::printf(
        "%s to a share %ld ms away: CopyTree %.1f ms, smbclient %.1f ms per round, "
        "ratio %.3f\n",
        label, 2 * EnvNumber("VARNIX_BENCH_SMB_DELAY_MS", 5), versus.OursPerRound(),
        versus.TheirsPerRound(), versus.Ratio());
}

void BM_FarSmallFiles(benchmark::State& state) { Compare(state, "small", "small files"); }
void BM_FarBigFile(benchmark::State& state) { Compare(state, "big", "one big file"); }

// Must stand above the registrations, which read it during static initialisation in the order
// written.
const long kRounds = EnvNumber("VARNIX_BENCH_COPY_ROUNDS", 3);
BENCHMARK(BM_FarSmallFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_FarBigFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    // Sources() creates the files on its first call, so without this test a skipped run would
    // write them just to delete them.
    if (!Env("VARNIX_BENCH_SMB_FOLDER").empty()) fs::remove_all(Sources(), ignored);
    // _Exit() does not flush the stdio buffers, and the printed ratios could be lost.
    std::fflush(stdout);
    std::_Exit(0);  // the relay's threads end with the process
}
