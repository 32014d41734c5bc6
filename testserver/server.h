#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "testserver/job_queue.h"
#include "testserver/server_log.h"
#include "testserver/status_writer.h"

// A stand-in publishing server: it serves one machine's job share on a local
// folder, takes requests and abort messages from it and keeps its status file
// and log, recording every disc by waiting a fixed time.
namespace varnix::testserver {

inline constexpr const char* kShareName = "VarnixJobsNW";

struct ServerOptions {
    std::string name;  // the machine whose share is served
    std::string root;  // the network root; empty: platform::NetworkRoot()
    double discSeconds = 5.0;
    std::string description = "Varnix Test Server";
    std::optional<int> driveSpaceMb;  // unset: the free space of the share's drive
    bool echo = true;                 // print every logged event to stdout too
    std::size_t completedLimit = 50;  // ended jobs kept in the status file
};

// Time as the server sees it; tests move it by hand.
class ServerClock {
  public:
    virtual ~ServerClock() = default;
    virtual std::chrono::steady_clock::time_point Now() = 0;
    // The wall-clock text for the status file and the log.
    virtual std::string Timestamp() = 0;
};

ServerClock& RealClock();

class TestServer {
  public:
    TestServer(ServerOptions options, ServerClock& clock);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Creates the share with its Status and Log folders, takes over the life
    // counters of an earlier status file and goes online. False, with the
    // reason in error, when the share cannot be served (also when Status or
    // Log is a link: the server writes nowhere but inside its share).
    bool Start(std::string& error);

    // One look at the share: takes the requests and abort messages that are
    // complete, records discs as time has passed and rewrites the status file
    // when anything in it changed. True while there is work left: jobs in the
    // queue or files in the share still being written.
    bool Poll();

    // Ends the unfinished jobs (they are lost with the queue) and goes
    // offline. Also done by the destructor.
    void Stop();

    const std::filesystem::path& Share() const { return share_; }
    const std::filesystem::path& StatusPath() const { return statusPath_; }
    const std::filesystem::path& LogPath() const { return logPath_; }
    const JobQueue& Queue() const { return queue_; }

  private:
    struct Seen {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time;
    };

    void TakeRequest(const std::filesystem::path& file, const std::string& key);
    void TakeMessage(const std::filesystem::path& file, const std::string& id);
    // Reads (up to limit bytes) and removes a file of the share root; problem
    // says why the content cannot be used. False (and logged) when the file
    // cannot be removed: it is then left alone rather than taken again and again.
    bool Consume(const std::filesystem::path& file, std::size_t limit, std::string& content,
                 std::string& problem);
    void Fail(Job job, const std::string& reason);
    void JobEnded(const Job& job);
    void RemoveJobFolder(const Job& job);
    void Advance();
    void CountGoodDisc();
    void WriteStatus();
    void Log(const std::string& event);

    ServerOptions options_;
    ServerClock& clock_;
    std::filesystem::path root_, share_, statusPath_, logPath_;
    EventLog log_{"", "", false};
    JobQueue queue_;
    SystemState system_;
    bool online_ = false;
    std::chrono::steady_clock::duration discTime_{};
    std::chrono::steady_clock::time_point discStarted_{};
    std::map<std::string, Seen> seen_;  // share root entries at the last look
    std::set<std::string> stuck_;       // taken but not removable: left alone
    std::string lastStatus_;
    bool statusErrorLogged_ = false;
};

}  // namespace varnix::testserver
