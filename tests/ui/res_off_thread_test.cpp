// Work off the windows' thread: every question it asks reaches the user on the
// windows' thread as it was put, its result comes back there, or is dropped
// once whoever wanted it is gone.

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "helpers/modal_answer.h"
#include "res/off_thread.h"
#include "scripted_network.h"
#include "share/share.h"

using namespace varnix;
using namespace varnix::testing;
using platform::Answer;
using platform::Buttons;

namespace {

// Tells about the thread it is called on, so it has to be called inside the work or the callback
// in question and its result carried out.
bool OnWindowThreadNow() { return QThread::currentThread() == qApp->thread(); }

// Notes the last question with all it was given, and whether it came on the
// windows' thread; answers each kind of question with an answer of its own.
class RecordingUi : public platform::UserInterface {
  public:
    // Plain fields without a lock: the tests read them only after Wait has returned, when no
    // question is under way.
    std::string asked;
    bool onWindowThread = false;

    // The buttons are not noted. Yes here and Cancel from AskDefaultNo differ, so a question
    // passed on to the wrong method shows in its answer too.
    Answer Message(const std::string& text, const std::string& caption, Buttons) override {
        Note("Message|" + text + "|" + caption);
        return Answer::Yes;
    }
    Answer AskDefaultNo(const std::string& text, const std::string& caption) override {
        Note("AskDefaultNo|" + text + "|" + caption);
        return Answer::Cancel;
    }
    std::optional<std::string> OpenFileName(const std::string& title,
                                            const std::string& filter) override {
        Note("OpenFileName|" + title + "|" + filter);
        return "/chosen/open";
    }
    std::optional<std::string> OpenFileNameAt(const std::string& title, const std::string& filter,
                                              const std::string& initialPath) override {
        Note("OpenFileNameAt|" + title + "|" + filter + "|" + initialPath);
        return "/chosen/at";
    }
    std::optional<std::string> SaveFileName(const std::string& initialName,
                                            const std::string& filter) override {
        Note("SaveFileName|" + initialName + "|" + filter);
        return "/chosen/save";
    }
    std::optional<std::string> ChooseFolder(const std::string& title) override {
        Note("ChooseFolder|" + title);
        return "/chosen/folder";
    }

  private:
    // Looks up the refusal on the thread the question arrives on, so a worker's refusal is found
    // only if it travelled along with the question. "Message|Go on?|Alert" then becomes
    // "Message|Go on?|Alert|refused by SRV".
    void Note(const std::string& what) {
        // A message names why the share refused the work, as the work was told.
        const std::string why = share::ThreadRefusal().text;
        // Without a refusal the note stays as it is; the cases for file and folder dialogs expect
        // it that way, even though their work sets a refusal as well.
        asked = why.empty() ? what : what + "|" + why;
        onWindowThread = OnWindowThreadNow();
    }
};

// Turns an answer into text so that message cases and file cases can share one string result. A
// value outside the four gives "?", which no case expects.
std::string Text(Answer answer) {
    switch (answer) {
        case Answer::Ok:
            return "Ok";
        case Answer::Cancel:
            return "Cancel";
        case Answer::Yes:
            return "Yes";
        case Answer::No:
            return "No";
    }
    return "?";
}

}  // namespace

class OffThreadTest : public QObject {
    Q_OBJECT

  private slots:
    void everyQuestionReachesTheWindowsThreadAsItWasPut() {
        using Ask = std::function<std::string(platform::UserInterface&)>;
        // Each case holds the question to put, the note it should leave and the answer it should
        // bring back. The lambdas take the base interface, so they know nothing of the thread
        // change behind it.
        const struct {
            const char* name;
            Ask ask;
            std::string asked;
            std::string answer;
        } cases[] = {
            {"a message",
             [](auto& ui) { return Text(ui.Message("Go on?", "Alert", Buttons::YesNo)); },
             "Message|Go on?|Alert|refused by SRV", "Yes"},
            // A question whose safe answer is No stays one: Return alone says No.
            {"a question defaulting to No",
             [](auto& ui) { return Text(ui.AskDefaultNo("Drop the job?", "Alert")); },
             "AskDefaultNo|Drop the job?|Alert|refused by SRV", "Cancel"},
            {"an open dialog",
             [](auto& ui) { return ui.OpenFileName("Open", "Text (*.txt)").value_or(""); },
             "OpenFileName|Open|Text (*.txt)", "/chosen/open"},
            // The merge file's browse starts where the user last had it.
            {"an open dialog with its start",
             [](auto& ui) {
                 // A lost answer becomes an empty string here and so fails the comparison with
                 // "/chosen/at".
                 return ui.OpenFileNameAt("Open", "Merge (*.txt)", "/home/kim/merge.txt")
                     .value_or("");
             },
             "OpenFileNameAt|Open|Merge (*.txt)|/home/kim/merge.txt", "/chosen/at"},
            {"a save dialog",
             [](auto& ui) { return ui.SaveFileName("server.log", "Logs (*.log)").value_or(""); },
             "SaveFileName|server.log|Logs (*.log)", "/chosen/save"},
            {"a folder dialog", [](auto& ui) { return ui.ChooseFolder("Folder").value_or(""); },
             "ChooseFolder|Folder", "/chosen/folder"},
        };
        for (const auto& c : cases) {
            // A new recorder for each case, so a note left by an earlier question cannot pass for
            // this one.
            RecordingUi user;
            res::WindowThreadUi questions(user);
            bool workOffThread = false;
            // This thread is inside Wait while the worker asks, yet the questions are answered on
            // this same thread. Wait therefore has to serve them as they come; if it merely
            // blocked, worker and window would wait for each other. The lambda can capture locals
            // by reference because Wait returns only with the work's result.
            const std::string answer = res::OffThread().Wait([&] {
                workOffThread = !OnWindowThreadNow();
                // Set on the worker's thread only. The check after Wait shows that nothing of it
                // stays behind on the windows' thread.
                share::SetThreadRefusal({"refused by SRV", "SRV/VarnixJobsNW", true});
                return c.ask(questions);
            });
            QVERIFY(share::ThreadRefusal().text.empty());  // the window's own stays its own
            // The case's name is printed on failure, as all cases run in one test function.
            QVERIFY2(workOffThread, c.name);
            QVERIFY2(user.onWindowThread, c.name);
            QCOMPARE(user.asked, c.asked);
            QCOMPARE(answer, c.answer);
        }
    }

    void aResultComesBackOnTheWindowsThread() {
        res::OffThread work;
        bool workOffThread = false;
        bool doneOnWindowThread = false;
        std::optional<int> result;
        // Start takes the work and a callback for its result: the 42 returned by the first
        // function becomes the argument of the second.
        work.Start(
            [&] {
                workOffThread = !OnWindowThreadNow();
                return 42;
            },
            [&](int value) {
                doneOnWindowThread = OnWindowThreadNow();
                result = value;
            });
        // The callback runs on this very thread, so the wait has to let events through. The
        // optional stays empty until then, which tells "not yet" from any number.
        QVERIFY(WaitUntil([&] { return result.has_value(); }));
        QCOMPARE(*result, 42);
        QVERIFY(workOffThread);
        QVERIFY(doneOnWindowThread);
    }

    void withoutAThreadTheWorkAndItsResultAreDoneAtOnce() {
        // A starter that returns false says that no thread took the task. It does not run the
        // function it was given, so the work is left to the caller.
        res::OffThread work([](std::function<void()>) { return false; });
        bool workHere = false;
        std::optional<std::string> result;
        work.Start(
            [&] {
                workHere = OnWindowThreadNow();
                return std::string("read");
            },
            [&](std::string value) { result = std::move(value); });
        // No wait comes before these checks: work and callback have both run by the time Start
        // returns.
        QVERIFY(workHere);
        QCOMPARE(result, std::optional<std::string>("read"));
        // Wait falls back in the same way and still returns the work's value.
        QCOMPARE(work.Wait([] { return 7; }), 7);
    }

    void aResultForOneGoneIsDropped() {
        // Holds the tasks back until RunNext, so the test decides whether the owner goes before or
        // after the work has run.
        HeldTasks threads;
        bool done = false;
        bool ran = false;
        {
            res::OffThread work(threads.Starter());
            // Work that returns nothing has a callback without an argument.
            work.Start([&] { ran = true; }, [&] { done = true; });
        }
        // The owner is already gone, but the task still runs to its end; only its callback is
        // dropped.
        threads.RunNext();
        QVERIFY(ran);
        // Delivers whatever may have been posted. Without this, done would be false simply because
        // nothing had been taken up yet.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QVERIFY(!done);

        // Gone while its result waits to be taken up.
        auto work = std::make_unique<res::OffThread>(threads.Starter());
        work->Start([] {}, [&] { done = true; });
        threads.RunNext();
        // Has to stand between RunNext and the delivery: the work has finished by now, but its
        // result has not been handed over.
        work.reset();
        QCoreApplication::sendPostedEvents();
        QVERIFY(!done);
    }

    void aFailureOfTheWorkIsThrownToTheWaiter() {
        bool thrown = false;
        try {
            // The return type is spelled out because a lambda that only throws would be taken to
            // return void. The exception is thrown on the worker's side and has to surface from
            // Wait on this one.
            res::OffThread().Wait([]() -> int { throw std::runtime_error("share gone"); });
        } catch (const std::runtime_error& e) {
            // Type and text must both survive the way across: another type would miss this
            // handler, and another text would leave thrown false.
            thrown = std::string(e.what()) == "share gone";
        }
        QVERIFY(thrown);
    }
};

// Creates the application object on the main thread, which is the thread OnWindowThreadNow
// compares with.
QTEST_MAIN(OffThreadTest)
#include "res_off_thread_test.moc"
