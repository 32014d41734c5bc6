/*
 * Measures queued paths one at a time on a detached thread and gathers the sizes until the owner
 * takes them. Start queues a path and launches a thread if none is running; Serve works until the
 * queue is empty, then ends. Both sides meet in Shared, guarded by its mutex and held by
 * shared_ptr, so a walk can outlast its TreeMeasurer.
 */
#include "job/tree_measurer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "job/local_items.h"

namespace varnix {

struct TreeMeasurer::Shared {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::deque<std::pair<std::uint64_t, std::string>> queue;
    std::vector<Result> results;
    std::uint64_t nextTicket = 1;
    std::size_t measuring = 0;  // queued plus the one under way
    bool closed = false;
    bool running = false;  // a thread serves the queue
    // Called with the mutex held, so it must not call back into the same measurer: the mutex is
    // not recursive.
    Ready ready;
    Measure measure;
};

TreeMeasurer::TreeMeasurer(Ready ready, Measure measure) : shared_(std::make_shared<Shared>()) {
    shared_->ready = std::move(ready);
    shared_->measure = measure ? std::move(measure)
                               : Measure([](const std::string& path) { return GetTreeSize(path); });
}

// Taking the lock waits for a Ready call in progress; once closed is set, Serve drops the result
// of a walk still under way.
TreeMeasurer::~TreeMeasurer() {
    std::lock_guard lock(shared_->mutex);
    shared_->closed = true;
    shared_->queue.clear();
    shared_->changed.notify_all();
}

std::uint64_t TreeMeasurer::Start(const std::string& path) {
    std::lock_guard lock(shared_->mutex);
    const std::uint64_t ticket = shared_->nextTicket++;
    shared_->queue.emplace_back(ticket, path);
    ++shared_->measuring;
    // A thread only while there is work, so an idle window holds none.
    if (!shared_->running) {
        shared_->running = true;
        // The thread gets its own copy of the pointer, not this, which may be gone before the walk
        // ends.
        std::thread([shared = shared_] { Serve(shared); }).detach();
    }
    return ticket;
}

std::vector<TreeMeasurer::Result> TreeMeasurer::TakeResults() {
    std::lock_guard lock(shared_->mutex);
    return std::exchange(shared_->results, {});
}

std::size_t TreeMeasurer::Pending() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->measuring + shared_->results.size();
}

void TreeMeasurer::WaitAll() const {
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [this] { return shared_->measuring == 0; });
}

void TreeMeasurer::Serve(const std::shared_ptr<Shared>& shared) {
    std::unique_lock lock(shared->mutex);
    while (!shared->closed && !shared->queue.empty()) {
        auto [ticket, path] = std::move(shared->queue.front());
        shared->queue.pop_front();
        // Released for the walk, so that Start and TakeResults need not wait for it.
        lock.unlock();
        const std::uint64_t bytes = shared->measure(path);
        lock.lock();
        if (shared->closed) break;
        // Read before the push, which would make the list non-empty.
        const bool first = shared->results.empty();
        shared->results.push_back({ticket, bytes});
        --shared->measuring;
        shared->changed.notify_all();
        // Under the lock, so that no call follows the owner's end. Once for
        // many results: a window takes them in a batch.
        if (first && shared->ready) shared->ready();
    }
    // Still under the lock that saw the queue empty, so a later Start finds false and launches a
    // new thread.
    shared->running = false;
}

}  // namespace varnix
