#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The test server's jobs: the current ones in the order they will be recorded,
// and the most recently ended ones.
namespace varnix::testserver {

enum class JobState { Queued, Recording, Completed, Aborted, Failed };

struct Job {
    // The request's base name as on disk (UTF-8): the job folder's name and what
    // the log shows; the status file lists it in the code page (ListedName).
    std::string id;
    std::string jobId;     // from the request: in the code page
    std::string clientId;  // from the request: in the code page
    int importance = 4;
    int copies = 1;
    bool deleteFiles = false;
    JobState state = JobState::Queued;
    std::string reason;  // why a job failed
    std::string timeCreated, timeStarted, timeCompleted;
    int goodDiscs = 0;
    int badDiscs = 0;
};

// The job's state in words, as the status file shows it.
std::string StatusText(const Job& job);

class JobQueue {
  public:
    explicit JobQueue(std::size_t completedLimit = 50) : completedLimit_(completedLimit) {}

    // The current job with this identifier (compared without regard to case), or null.
    const Job* FindCurrent(const std::string& id) const;
    const Job* FindCompleted(const std::string& id) const;

    // Queues a job behind every waiting job of the same or higher urgency; the
    // job being recorded keeps its place. An ended job of the same identifier
    // is dropped from the completed list.
    void Add(Job job);
    // Lists a job that ended before it was queued (a refused request).
    void AddEnded(Job job);

    // Ends the current job id as aborted at time; the ended job, or nullopt
    // when no current job has that identifier.
    std::optional<Job> Abort(const std::string& id, const std::string& time);

    // The job being recorded, or null.
    const Job* Active() const;
    // Starts the first waiting job when none is being recorded; the started job or null.
    const Job* StartNext(const std::string& time);
    // Counts one good disc for the active job; when that was its last disc,
    // the job is completed and returned.
    std::optional<Job> FinishDisc(const std::string& time);
    // Ends every current job as failed (the server stops and loses its queue).
    std::vector<Job> FailAll(const std::string& reason, const std::string& time);

    const std::vector<Job>& Current() const { return current_; }
    const std::vector<Job>& Completed() const { return completed_; }  // newest first
    int JobsAhead(std::size_t index) const;
    int DiscsAhead(std::size_t index) const;
    static int DiscsRemaining(const Job& job);

  private:
    void End(Job job);

    std::size_t completedLimit_;
    std::vector<Job> current_;
    std::vector<Job> completed_;
};

}  // namespace varnix::testserver
