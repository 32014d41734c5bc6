/*
 * Simulates a disc server on a shared folder: request and abort files dropped in the share root
 * become changes to a job queue, and discs count as recorded once enough clock time has passed.
 * Nothing happens until Start has opened the share. After that each Poll takes the files that have
 * settled, advances the queue and then writes the status file, so one call carries a new request
 * from disk to its listing. A taken file is read and removed, and its outcome lives on in the
 * queue, the status text and the log. Stop fails the remaining jobs and publishes the offline
 * state.
 */
#include "testserver/server.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <tuple>
#include <utility>
#include <vector>

#include "job/names.h"
#include "platform/contained.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "testserver/request_parser.h"

namespace varnix::testserver {

namespace fs = std::filesystem;

namespace {

// Disc timing uses the steady clock, so setting the machine's time forward or back neither
// finishes nor delays a disc; only the printed stamps follow the wall clock.
class SystemServerClock : public ServerClock {
  public:
    std::chrono::steady_clock::time_point Now() override {
        return std::chrono::steady_clock::now();
    }
    std::string Timestamp() override {
        std::time_t now = std::time(nullptr);
        // Starts empty so that a failed conversion to local time gives an empty stamp instead of
        // stray bytes.
        char text[32] = "";
        if (const std::tm* local = std::localtime(&now))
            std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
        return text;
    }
};

// The extension must be four characters with its dot, since exactly the last four are compared. A
// file named just ".jrq" is refused by the size test, so cutting four characters off an accepted
// name leaves at least one: "a.jrq" gives the key "a".
bool HasExtension(const std::string& name, const char* extension) {
    return name.size() > 4 && SameName(std::string_view(name).substr(name.size() - 4), extension);
}

// Files that are still being placed: hidden names, and the "NEW" temporary
// files of a submission. A job key always holds an underscore, so a client
// whose name begins with NEW is still served.
bool IsTemporary(const std::string& name) {
    // "NEW12.jrq" is passed over, while "NEWTON_7.jrq" is served because of its underscore.
    if (name.empty() || name[0] == '.') return true;
    return name.rfind("NEW", 0) == 0 && name.find('_') == std::string::npos;
}

// Stops at INT_MAX, since adding one more to a signed int is undefined behaviour.
void AddSaturating(int& counter) {
    if (counter < INT_MAX) ++counter;
}

}  // namespace

ServerClock& RealClock() {
    static SystemServerClock clock;
    return clock;
}

// The queue's limit is read from options_, not from the parameter, which has been moved from by
// then; this relies on options_ being declared before queue_. The clock is kept by reference and
// must outlive the server, whose destructor may still ask it for a stamp.
TestServer::TestServer(ServerOptions options, ServerClock& clock)
    : options_(std::move(options)), clock_(clock), queue_(options_.completedLimit) {}

TestServer::~TestServer() { Stop(); }

bool TestServer::Start(std::string& error) {
    // The server's name is no job key: only the rules of a name, and the code
    // page its clients' requests name it in.
    if (!IsSafeShareName(options_.name) || !platform::ToCodePage(options_.name)) {
        error = "the server name \"" + Printable(options_.name) + "\" cannot name a folder";
        return false;
    }
    std::error_code failure;
    root_ = fs::absolute(options_.root.empty() ? platform::NetworkRoot() : options_.root, failure);
    fs::path share = root_ / options_.name / kShareName;
    fs::create_directories(share, failure);
    // Resolved only after creation, because canonical needs an existing path. RemoveJobFolder
    // compares resolved parents with share_, so share_ must be free of links itself.
    if (!failure) share_ = fs::canonical(share, failure);
    if (failure) {
        error = "cannot open " + share.string() + ": " + failure.message();
        return false;
    }
    for (const char* folder : {"Status", "Log"}) {
        if (int made = platform::MakeFolderBelow(share_.string(), folder)) {
            error = "cannot create " + (share_ / folder).string() + ": " +
                    std::error_code(made, std::generic_category()).message() +
                    (made == ELOOP || made == ENOTDIR ? " (not a folder of the share)" : "");
            return false;
        }
    }
    statusPath_ = share_ / "Status" / "QZSTATUS.TXT";
    logPath_ = share_ / "Log" / "QZLog.txt";
    log_ = EventLog(share_.string(), "Log/QZLog.txt", options_.echo);

    // Must come before the first WriteStatus below, which replaces the file these totals are read
    // from; otherwise they would restart at zero.
    LifeCounters life = ReadLifeCounters(statusPath_.string());
    // Typed on this system's terminal; the status file holds the code page.
    system_.description = platform::ToCodePageReplacing(options_.description);
    system_.goodDiscsLife = life.goodDiscs;
    system_.badDiscsLife = life.badDiscs;
    // A negative time becomes 0 and a day is the upper limit, which keeps the conversion to clock
    // ticks in range. With 0, one Advance records the whole queue.
    double seconds = std::clamp(options_.discSeconds, 0.0, 86400.0);
    discTime_ = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
    // Set before WriteStatus, which would otherwise publish the server as offline.
    online_ = true;
    Log("Server " + options_.name + " online, serving " + share_.string());
    WriteStatus();
    return true;
}

bool TestServer::Poll() {
    if (!online_) return false;

    // A file is taken once it looks the same at two looks in a row, so a
    // request copied into the share is never read half written.
    struct Ready {
        fs::file_time_type time;
        std::string name;
        // Oldest first; the name settles equal times, so the order does not depend on how the
        // folder is listed.
        bool operator<(const Ready& other) const {
            return std::tie(time, name) < std::tie(other.time, other.name);
        }
    };
    std::vector<Ready> requests, messages;
    std::map<std::string, Seen> seen;
    std::set<std::string> present;
    bool pending = false;
    std::error_code failure;
    for (fs::directory_iterator it(share_, failure), end; !failure && it != end;
         it.increment(failure)) {
        std::error_code ignored;
        // The type is taken without following links, so links, pipes and folders such as Status,
        // Log and the job folders are passed over.
        if (it->symlink_status(ignored).type() != fs::file_type::regular) continue;
        std::string name = it->path().filename().string();
        // Noted before the filters below, so a file that could not be removed keeps its mark in
        // stuck_ while it is still in the folder.
        present.insert(name);
        bool request = HasExtension(name, ".jrq");
        if ((!request && !HasExtension(name, ".qzm")) || IsTemporary(name) || stuck_.count(name))
            continue;
        std::error_code sizeFailure, timeFailure;
        Seen now{it->file_size(sizeFailure), it->last_write_time(timeFailure)};
        // The file may have vanished since it was listed. It is not entered in seen, so it needs
        // two fresh looks if it returns.
        if (sizeFailure || timeFailure) continue;
        seen[name] = now;
        // A file of 100 bytes at the first look, 300 at the second and 300 with the same time at
        // the third is taken at the third.
        auto before = seen_.find(name);
        if (before == seen_.end() || before->second.size != now.size ||
            before->second.time != now.time) {
            pending = true;
            continue;
        }
        (request ? requests : messages).push_back({now.time, name});
    }
    seen_ = std::move(seen);
    // Once a stuck file is gone its mark goes too, so a later file of the same name is served.
    std::erase_if(stuck_, [&](const std::string& name) { return !present.count(name); });

    // Requests first, so an abort placed together with its request finds the job.
    std::sort(requests.begin(), requests.end());
    std::sort(messages.begin(), messages.end());
    for (const Ready& ready : requests)
        TakeRequest(share_ / ready.name, ready.name.substr(0, ready.name.size() - 4));
    for (const Ready& ready : messages)
        TakeMessage(share_ / ready.name, ready.name.substr(0, ready.name.size() - 4));

    // Comes after the files, so a job aborted in this look gets no further disc and a new one can
    // start at once.
    Advance();
    WriteStatus();
    return pending || !queue_.Current().empty();
}

void TestServer::Stop() {
    if (!online_) return;
    // The requests are gone from the share, so the queue dies with the server.
    for (const Job& job : queue_.FailAll("server stopped", clock_.Timestamp()))
        Log("Job " + job.id + " " + StatusText(job));
    // Cleared before WriteStatus, which derives from it both the Offline text and the choice to
    // wait for the disk.
    online_ = false;
    WriteStatus();
    Log("Server " + options_.name + " offline");
}

// True only means that the file is gone: the caller must still look at problem. After false it
// must not act on the content, or the same file would take effect again.
bool TestServer::Consume(const fs::path& file, std::size_t limit, std::string& content,
                         std::string& problem) {
    std::error_code failure;
    std::uintmax_t size = fs::file_size(file, failure);
    if (!failure && size > limit) {
        problem = "file larger than " + std::to_string(limit) + " bytes";
    } else if (int error = platform::ReadWholeFile(file.string(), content); error != 0) {
        // Also what a file swapped for a pipe gives, instead of a server that hangs.
        problem = "cannot read the file (error " + std::to_string(error) + ")";
    }
    // Removed even when it was too large or unreadable, so that a bad file is reported once and
    // not at each look.
    fs::remove(file, failure);
    if (failure) {
        std::string name = file.filename().string();
        stuck_.insert(name);
        Log("Cannot remove " + name + " (" + failure.message() + "); left alone");
        return false;
    }
    return true;
}

void TestServer::TakeRequest(const fs::path& file, const std::string& key) {
    std::string content, readProblem;
    if (!Consume(file, 1 << 20, content, readProblem)) return;
    Log("Request " + key + " received");

    Intake intake = JobFromRequest(key, content);
    // What was read may be incomplete, so the job is rebuilt from an empty text, which still
    // checks its name. A problem with the name takes precedence over the read error, and no folder
    // is deleted on the word of an unread request.
    if (!readProblem.empty()) {
        intake = JobFromRequest(key, "");
        if (intake.problem.empty()) intake.problem = readProblem;
        intake.job.deleteFiles = false;
    }
    Job& job = intake.job;
    std::string& problem = intake.problem;
    const JobRequest& request = intake.request;
    job.timeCreated = clock_.Timestamp();

    // Comes before any failure is recorded: Fail would list a second job under the queued one's
    // name and could remove the folder it still uses.
    if (queue_.FindCurrent(job.id)) {
        // Its status section and its job folder belong to the queued job.
        Log("Request " + key + " refused: job " + job.id + " is already in the queue");
        return;
    }
    // Only a request that is otherwise usable has its files looked up, and below root_ rather than
    // share_, because its paths may name other machines.
    if (problem.empty()) problem = CheckRequestFiles(request, root_.string());
    if (!problem.empty()) {
        Fail(std::move(job), problem);
        return;
    }
    // Logged before Add, which is handed the job by move.
    Log("Job " + job.id + " queued: " + std::to_string(job.copies) + " disc(s), importance " +
        std::to_string(job.importance));
    queue_.Add(std::move(job));
}

void TestServer::TakeMessage(const fs::path& file, const std::string& id) {
    std::string content, readProblem;
    if (!Consume(file, 64 * 1024, content, readProblem)) return;
    if (!readProblem.empty() || !IsAbortMessage(content)) {
        Log("Message " + id + ".qzm ignored: " +
            (readProblem.empty() ? std::string("not an abort request") : readProblem));
        return;
    }
    Log("Abort requested for " + id);
    // Completed jobs are searched only when Abort has ended nothing, so that the log can tell a
    // late abort from an unknown name.
    if (auto job = queue_.Abort(id, clock_.Timestamp())) {
        JobEnded(*job);
    } else if (queue_.FindCompleted(id)) {
        Log("Abort for " + id + " ignored: the job has already ended");
    } else {
        Log("Abort for " + id + " ignored: no such job");
    }
}

// The job goes to the ended list without entering the queue, so a refused request still appears in
// the status file.
void TestServer::Fail(Job job, const std::string& reason) {
    job.state = JobState::Failed;
    job.reason = reason;
    job.timeCompleted = clock_.Timestamp();
    queue_.AddEnded(job);
    JobEnded(job);
}

void TestServer::JobEnded(const Job& job) {
    Log("Job " + job.id + " " + StatusText(job));
    if (job.deleteFiles) RemoveJobFolder(job);
}

void TestServer::RemoveJobFolder(const Job& job) {
    fs::path folder = share_ / job.id;
    std::error_code failure;
    // Looks at the entry itself, not at a link's target. The resolved parent must then equal
    // share_, which also stops an id with a separator: "a/b" has the parent "a", not the share.
    fs::file_status status = fs::symlink_status(folder, failure);
    if (status.type() == fs::file_type::not_found) return;
    // Only a real folder directly in the share: a link could lead anywhere.
    if (failure || status.type() != fs::file_type::directory ||
        fs::canonical(folder, failure).parent_path() != share_ || failure) {
        Log("Job folder " + job.id + " left alone: not a folder of the share");
        return;
    }
    int error = platform::DeleteTree(folder.string());
    if (error == 0)
        Log("Job folder " + job.id + " removed");
    else
        Log("Job folder " + job.id + " not removed (error " + std::to_string(error) + ")");
}

void TestServer::Advance() {
    auto now = clock_.Now();
    // An idle server starts the disc time now, so time spent without work is not credited to the
    // new job.
    if (!queue_.Active()) {
        if (const Job* job = queue_.StartNext(clock_.Timestamp())) {
            discStarted_ = now;
            Log("Job " + job->id + " started");
        }
    }
    // Catches up after a slow look. With 5-second discs and 12 seconds since the start, two discs
    // are recorded and discStarted_ moves on by 10, leaving 2 seconds towards the next disc, even
    // if that belongs to the next job.
    while (queue_.Active() && now - discStarted_ >= discTime_) {
        discStarted_ += discTime_;
        // Used only before FinishDisc, which can end the job this refers to.
        const Job& active = *queue_.Active();
        Log("Job " + active.id + " disc " + std::to_string(active.goodDiscs + 1) + " of " +
            std::to_string(active.copies) + " recorded");
        AddSaturating(system_.goodDiscsLaunch);
        AddSaturating(system_.goodDiscsLife);
        if (auto done = queue_.FinishDisc(clock_.Timestamp())) {
            JobEnded(*done);
            if (const Job* next = queue_.StartNext(clock_.Timestamp()))
                Log("Job " + next->id + " started");
        }
    }
}

void TestServer::WriteStatus() {
    system_.status = !online_ ? kOffline : queue_.Active() ? kBusy : kIdle;
    if (options_.driveSpaceMb) {
        system_.driveSpaceMb = *options_.driveSpaceMb;
    } else {
        std::error_code failure;
        fs::space_info space = fs::space(share_, failure);
        // Bytes become units of 1,048,576, so 5,368,709,120 bytes give 5120. The cap is applied
        // before the cast, as a huge drive might not fit an int.
        system_.driveSpaceMb =
            failure ? 0
                    : static_cast<int>(std::min<std::uintmax_t>(space.available >> 20, INT_MAX));
    }
    std::string content = FormatStatus(system_, queue_);
    if (content == lastStatus_) return;
    // The file is rewritten many times a minute; only the last write of a run
    // waits for the disk.
    int error = platform::WriteFileBelow(share_.string(), "Status/QZSTATUS.TXT", content, !online_);
    // lastStatus_ changes only after a successful write, so a failed one is tried again at the
    // next call even with the same content. Only the first of a row of failures is logged.
    if (error == 0) {
        lastStatus_ = std::move(content);
        statusErrorLogged_ = false;
    } else if (!statusErrorLogged_) {
        statusErrorLogged_ = true;
        Log("Cannot write the status file (error " + std::to_string(error) + ")");
    }
}

void TestServer::Log(const std::string& event) { log_.Write(clock_.Timestamp(), event); }

}  // namespace varnix::testserver
