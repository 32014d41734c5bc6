/*
 * Holds jobs in two lists: current_ in recording order and completed_ with the newest first. Add
 * queues a job, StartNext marks the front one as recording, and FinishDisc counts its discs; the
 * last disc, Abort and FailAll pass jobs through End into completed_. Only the front of current_
 * may be recording, and Active relies on that. Returned pointers lead into the vectors, so they
 * hold only until the list changes.
 */
#include "testserver/job_queue.h"

#include <algorithm>

#include "testserver/request_parser.h"

namespace varnix::testserver {

namespace {

// A template so that const lookups get a const iterator while the changing methods get one they
// can erase with.
template <typename Jobs>
auto FindIn(Jobs& jobs, const std::string& id) {
    return std::find_if(jobs.begin(), jobs.end(),
                        [&](const Job& job) { return SameName(job.id, id); });
}

}  // namespace

std::string StatusText(const Job& job) {
    switch (job.state) {
        case JobState::Queued:
            return "Queued";
        case JobState::Recording:
            // Names the disc in progress, hence the + 1: with one good and one bad disc done of 3
            // copies, it reads "Recording disc 3 of 3".
            return "Recording disc " + std::to_string(job.goodDiscs + job.badDiscs + 1) + " of " +
                   std::to_string(job.copies);
        case JobState::Completed:
            return "Completed";
        case JobState::Aborted:
            return "Aborted";
        case JobState::Failed:
            return "Failed: " + job.reason;
    }
    return "Unknown";
}

const Job* JobQueue::FindCurrent(const std::string& id) const {
    auto it = FindIn(current_, id);
    return it == current_.end() ? nullptr : &*it;
}

const Job* JobQueue::FindCompleted(const std::string& id) const {
    auto it = FindIn(completed_, id);
    return it == completed_.end() ? nullptr : &*it;
}

void JobQueue::Add(Job job) {
    if (auto old = FindIn(completed_, job.id); old != completed_.end()) completed_.erase(old);
    job.state = JobState::Queued;
    auto place = current_.begin();
    // A recording job stays in front whatever its importance. Lower numbers are more urgent, and
    // <= puts the newcomer behind its equals: a new 4 among 2, 4, 6 lands just before the 6.
    if (place != current_.end() && place->state == JobState::Recording) ++place;
    while (place != current_.end() && place->importance <= job.importance) ++place;
    current_.insert(place, std::move(job));
}

void JobQueue::AddEnded(Job job) { End(std::move(job)); }

std::optional<Job> JobQueue::Abort(const std::string& id, const std::string& time) {
    auto it = FindIn(current_, id);
    if (it == current_.end()) return std::nullopt;
    // Moved out first, since the erase invalidates the iterator.
    Job job = std::move(*it);
    current_.erase(it);
    job.state = JobState::Aborted;
    job.timeCompleted = time;
    End(job);
    return job;
}

const Job* JobQueue::Active() const {
    return !current_.empty() && current_.front().state == JobState::Recording ? &current_.front()
                                                                              : nullptr;
}

const Job* JobQueue::StartNext(const std::string& time) {
    if (current_.empty() || Active()) return nullptr;
    Job& job = current_.front();
    job.state = JobState::Recording;
    job.timeStarted = time;
    return &job;
}

std::optional<Job> JobQueue::FinishDisc(const std::string& time) {
    if (!Active()) return std::nullopt;
    Job& job = current_.front();
    ++job.goodDiscs;
    // nullopt therefore means either no active job or discs still to do.
    if (DiscsRemaining(job) > 0) return std::nullopt;
    // After the erase, the reference would no longer denote the finished job, so everything later
    // uses done.
    Job done = std::move(job);
    current_.erase(current_.begin());
    done.state = JobState::Completed;
    done.timeCompleted = time;
    End(done);
    return done;
}

// The result keeps queue order, but End puts each job in front: A, B are returned as A, B and
// listed as B, A.
std::vector<Job> JobQueue::FailAll(const std::string& reason, const std::string& time) {
    std::vector<Job> ended;
    for (Job& job : current_) {
        job.state = JobState::Failed;
        job.reason = reason;
        job.timeCompleted = time;
        ended.push_back(job);
    }
    current_.clear();
    for (const Job& job : ended) End(job);
    return ended;
}

int JobQueue::JobsAhead(std::size_t index) const {
    return static_cast<int>(std::min(index, current_.size()));
}

int JobQueue::DiscsAhead(std::size_t index) const {
    // Summed in a wider type and capped, so large copy counts cannot overflow the int result.
    long long discs = 0;
    for (std::size_t i = 0; i < index && i < current_.size(); ++i)
        discs += DiscsRemaining(current_[i]);
    return static_cast<int>(std::min<long long>(discs, 0x7fffffff));
}

int JobQueue::DiscsRemaining(const Job& job) {
    // Ended jobs owe nothing, even if aborted halfway. FinishDisc must therefore ask before it
    // changes the state.
    if (job.state != JobState::Queued && job.state != JobState::Recording) return 0;
    return std::max(0, job.copies - job.goodDiscs - job.badDiscs);
}

void JobQueue::End(Job job) {
    if (auto old = FindIn(completed_, job.id); old != completed_.end()) completed_.erase(old);
    completed_.insert(completed_.begin(), std::move(job));
    // New entries go in at the front, so shrinking drops the oldest.
    if (completed_.size() > completedLimit_) completed_.resize(completedLimit_);
}

}  // namespace varnix::testserver
