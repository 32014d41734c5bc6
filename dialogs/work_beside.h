#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/ui.h"
#include "share/share.h"

namespace varnix {

// Runs work on a thread of its own while this thread goes on painting its
// windows. Input for the windows waits until the work is done, as it would
// while the thread did the work itself, so no command starts meanwhile. When
// no thread can be started the work runs here.
template <class Result>
Result RunBesideTheWindows(const std::function<Result()>& work) {
    std::optional<Result> result;
    QEventLoop loop;
    try {
        std::thread worker([&] {
            result.emplace(work());
            // Posted, so a quit that comes before the loop runs is not lost.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        worker.join();
    } catch (const std::system_error&) {
        result.emplace(work());
    }
    return std::move(*result);
}

// Hands every message and file dialog asked for on another thread to the
// windows' thread, and waits for the answer there.
class UiOnWindowThread : public platform::UserInterface {
  public:
    explicit UiOnWindowThread(platform::UserInterface& ui) : ui_(ui) {}

    platform::Answer Message(const std::string& text, const std::string& caption,
                             platform::Buttons buttons) override {
        // Why a share refused the work's access goes with its message.
        return OnWindowThread([&, why = share::ThreadRefusal()] {
            share::CarriedRefusal carried(why);
            return ui_.Message(text, caption, buttons);
        });
    }
    std::optional<std::string> OpenFileName(const std::string& title,
                                            const std::string& filter) override {
        return OnWindowThread([&] { return ui_.OpenFileName(title, filter); });
    }
    std::optional<std::string> SaveFileName(const std::string& initialName,
                                            const std::string& filter) override {
        return OnWindowThread([&] { return ui_.SaveFileName(initialName, filter); });
    }
    std::optional<std::string> ChooseFolder(const std::string& title) override {
        return OnWindowThread([&] { return ui_.ChooseFolder(title); });
    }

  private:
    template <class F>
    auto OnWindowThread(F ask) -> decltype(ask()) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread()) return ask();
        decltype(ask()) answer{};
        QMetaObject::invokeMethod(
            app, [&] { answer = ask(); }, Qt::BlockingQueuedConnection);
        return answer;
    }

    platform::UserInterface& ui_;
};

}  // namespace varnix
