#pragma once

#include <QEventLoop>
#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/ui.h"
#include "server/discovery.h"
#include "share/share.h"

// The one way off the windows' thread. Work that would stall the windows (a
// share that answers slowly or never, a search of the network, a submission)
// runs on a thread of its own; its result comes back to the windows' thread,
// and so does every question it asks on the way. Widgets are touched only
// there.
namespace varnix::res {

// Runs fn on the windows' thread and waits for it; on that thread, or before
// there is an application, at once.
void OnWindowThread(const std::function<void()>& fn);

// Hands fn to the windows' thread without waiting for it: it runs when that
// thread's event loop gets to it, even after whoever handed it is gone.
void LaterOnWindowThread(std::function<void()> fn);

// Starts work on a thread of its own and hands its result back. Made on the
// windows' thread; one object serves any number of runs. What still runs when
// it goes on is dropped when done: nothing waits for it.
class OffThread {
  public:
    // startThread: how a thread is had; empty: one of the program's own,
    // nobody waiting for it to end.
    explicit OffThread(ThreadStarter startThread = {});
    ~OffThread();
    OffThread(const OffThread&) = delete;
    OffThread& operator=(const OffThread&) = delete;

    // Runs work off the thread; done gets its result on the windows' thread,
    // unless this object is gone by then. Without a thread to be had, or with a
    // starter that runs the work at once, both run before Start returns.
    template <class Work, class Done>
    void Start(Work work, Done done);

    // Runs work off the thread and returns its result (a failure it throws is
    // thrown here). The windows paint meanwhile; by default their input waits
    // until the work is done, as it would while this thread did the work.
    template <class Work>
    auto Wait(Work work, QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeUserInputEvents)
        -> decltype(work());

  private:
    struct Channel;
    // work runs off the thread; what it returns runs on the windows' thread.
    void Run(std::function<std::function<void()>()> work);

    ThreadStarter startThread_;
    std::shared_ptr<Channel> channel_;
    std::unique_ptr<QObject> receiver_;  // the results' way onto the windows' thread
};

// The questions of work off the windows' thread, asked of ui on that thread
// with their every argument; the work waits for the answer.
class WindowThreadUi : public platform::UserInterface {
  public:
    // beforeAsking runs on the windows' thread before each question.
    explicit WindowThreadUi(platform::UserInterface& ui, std::function<void()> beforeAsking = {})
        : ui_(ui), beforeAsking_(std::move(beforeAsking)) {}

    // Why a share refused the work's access goes with its messages.
    platform::Answer Message(const std::string& text, const std::string& caption,
                             platform::Buttons buttons) override {
        return Ask([&, why = share::ThreadRefusal()] {
            share::CarriedRefusal carried(why);
            return ui_.Message(text, caption, buttons);
        });
    }
    platform::Answer AskDefaultNo(const std::string& text, const std::string& caption) override {
        return Ask([&, why = share::ThreadRefusal()] {
            share::CarriedRefusal carried(why);
            return ui_.AskDefaultNo(text, caption);
        });
    }
    std::optional<std::string> OpenFileName(const std::string& title,
                                            const std::string& filter) override {
        return Ask([&] { return ui_.OpenFileName(title, filter); });
    }
    std::optional<std::string> OpenFileNameAt(const std::string& title, const std::string& filter,
                                              const std::string& initialPath) override {
        return Ask([&] { return ui_.OpenFileNameAt(title, filter, initialPath); });
    }
    std::optional<std::string> SaveFileName(const std::string& initialName,
                                            const std::string& filter) override {
        return Ask([&] { return ui_.SaveFileName(initialName, filter); });
    }
    std::optional<std::string> ChooseFolder(const std::string& title) override {
        return Ask([&] { return ui_.ChooseFolder(title); });
    }

  private:
    template <class F>
    auto Ask(F ask) -> decltype(ask()) {
        decltype(ask()) answer{};
        OnWindowThread([&] {
            if (beforeAsking_) beforeAsking_();
            answer = ask();
        });
        return answer;
    }

    platform::UserInterface& ui_;
    std::function<void()> beforeAsking_;
};

template <class Work, class Done>
void OffThread::Start(Work work, Done done) {
    Run([work = std::move(work), done = std::move(done)]() mutable -> std::function<void()> {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            return [done]() mutable { done(); };
        } else {
            // Shared, so the hand-over copies no result.
            auto result = std::make_shared<decltype(work())>(work());
            return [done, result]() mutable { done(std::move(*result)); };
        }
    });
}

template <class Work>
auto OffThread::Wait(Work work, QEventLoop::ProcessEventsFlags flags) -> decltype(work()) {
    using Result = decltype(work());
    using Kept = std::conditional_t<std::is_void_v<Result>, bool, Result>;
    std::optional<Kept> result;
    std::exception_ptr failure;
    bool finished = false;
    QEventLoop loop;
    Start(
        [&] {
            try {
                if constexpr (std::is_void_v<Result>) {
                    work();
                    result.emplace(true);
                } else {
                    result.emplace(work());
                }
            } catch (...) {
                failure = std::current_exception();
            }
        },
        [&] {
            finished = true;
            loop.quit();
        });
    // The application's quit ends every loop; this one goes on until the work is done.
    while (!finished) loop.exec(flags);
    if (failure) std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<Result>) return std::move(*result);
}

}  // namespace varnix::res
