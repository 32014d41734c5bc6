#include "res/off_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace varnix::res {

namespace {

// Threads that wait a while for more work before they end, so that a refresh
// every few seconds does not make a thread each time. Work never waits for a
// busy one: a read that hangs holds only its own thread.
class IdleThreads {
  public:
    static IdleThreads& Instance() {
        // Never destroyed: threads still waiting at exit use it.
        static IdleThreads* const instance = new IdleThreads;
        return *instance;
    }

    bool Start(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            if (idle_ > 0) {
                --idle_;
                tasks_.push_back(std::move(task));
                wake_.notify_one();
                return true;
            }
        }
        try {
            std::thread([this, first = std::move(task)]() mutable {
                Serve(std::move(first));
            }).detach();
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

  private:
    static constexpr std::chrono::seconds kIdle{15};

    void Serve(std::function<void()> task) {
        for (;;) {
            task();
            task = nullptr;  // what the work holds goes before the wait
            std::unique_lock lock(mutex_);
            ++idle_;
            if (!wake_.wait_for(lock, kIdle, [this] { return !tasks_.empty(); })) {
                --idle_;
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;  // guarded by mutex_
    int idle_ = 0;                             // guarded by mutex_; less those promised work
};

}  // namespace

void OnWindowThread(const std::function<void()>& fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(
        app, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

void LaterOnWindowThread(std::function<void()> fn) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

// Shared by the object and the threads of its runs. A thread that outlives the
// object finds `receiver` empty and drops its result.
struct OffThread::Channel {
    std::mutex mutex;
    QObject* receiver = nullptr;
    std::thread::id windowThread = std::this_thread::get_id();
    // Results of work that ran on the windows' thread itself (a starter that
    // runs the work at once), taken up before Start returns.
    std::vector<std::function<void()>> here;
};

OffThread::OffThread(ThreadStarter startThread)
    : startThread_(startThread
                       ? std::move(startThread)
                       : [](std::function<void()>
                                task) { return IdleThreads::Instance().Start(std::move(task)); }),
      channel_(std::make_shared<Channel>()),
      receiver_(std::make_unique<QObject>()) {
    channel_->receiver = receiver_.get();
}

OffThread::~OffThread() {
    // Results posted before are dropped with the receiver.
    std::lock_guard lock(channel_->mutex);
    channel_->receiver = nullptr;
}

void OffThread::Run(std::function<std::function<void()>()> work) {
    auto task = [channel = channel_, work = std::move(work)] {
        std::function<void()> finish = work();
        std::lock_guard lock(channel->mutex);
        if (!channel->receiver) return;
        if (std::this_thread::get_id() == channel->windowThread) {
            channel->here.push_back(std::move(finish));
            return;
        }
        // Posted while the receiver is known to live; Qt drops the call if it
        // is gone before the windows' thread gets to it.
        QMetaObject::invokeMethod(channel->receiver, std::move(finish), Qt::QueuedConnection);
    };
    // Without a thread to be had the work is done here, slow or not.
    if (!startThread_(task)) task();

    std::vector<std::function<void()>> here;
    {
        std::lock_guard lock(channel_->mutex);
        here.swap(channel_->here);
    }
    for (const std::function<void()>& finish : here) finish();
}

}  // namespace varnix::res
