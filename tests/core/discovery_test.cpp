#include "server/discovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "fake_ui.h"
#include "temp_dir.h"

namespace varnix {
namespace {

using platform::EnumResult;
using platform::ProbeResult;

constexpr int kNever = -1;

// A network in virtual time, with the clock that moves that time and the thread
// starter of the search, so that every look of the search is deterministic:
// - a probe whose answer is due (answerAt <= now) answers at once; a later one
//   waits inside Probe until the clock reaches its time (kNever: until the end);
// - starting a probe, and every sleep, return only once each probe thread has
//   either finished (its result is stored) or is waiting for a later time.
// At its end it releases the waiting probes (they then answer Shared, a late
// answer that must change nothing) and waits for every thread to finish.
class ScriptedNetwork : public platform::Network, public platform::Clock {
  public:
    struct Machine {
        std::string name;
        ProbeResult answer = ProbeResult::Shared;
        int answerAt = 0;  // virtual ms
    };

    EnumResult enumResult = EnumResult::Ok;
    std::string enumProblem;
    int threadsAllowed = 1 << 30;

    std::string EnumerationProblem() override { return enumProblem; }

    ~ScriptedNetwork() override {
        std::unique_lock lock(mutex_);
        released_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return finished_ == started_; });
    }

    void Add(const std::string& name, ProbeResult answer = ProbeResult::Shared, int answerAt = 0) {
        machines_.push_back({name, answer, answerAt});
    }

    EnumResult EnumerateMachines(std::vector<std::string>& names) override {
        names.clear();
        for (const Machine& m : machines_) names.push_back(m.name);
        return enumResult;
    }

    ProbeResult Probe(const std::string& machine, const std::string& share) override {
        std::unique_lock lock(mutex_);
        probed_.push_back(machine + "/" + share);
        const Machine* m = Find(machine);
        if (!m) return ProbeResult::NoSuchShare;
        const int due = m->answerAt;
        if (due != kNever && due <= now_) return m->answer;
        const auto ticket = waiting_.insert({due == kNever ? INT32_MAX : due, machine});
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_ || (due != kNever && due <= now_); });
        waiting_.erase(ticket);
        changed_.notify_all();
        return released_ && due == kNever ? ProbeResult::Shared : m->answer;
    }

    void SleepMs(int ms) override {
        std::unique_lock lock(mutex_);
        sleeps_.push_back(ms);
        now_ += ms;
        changed_.notify_all();
        Settle(lock);
    }

    bool Start(std::function<void()> task) {
        std::unique_lock lock(mutex_);
        if (started_ >= threadsAllowed) return false;
        ++started_;
        std::thread([this, task = std::move(task)] {
            task();
            std::lock_guard done(mutex_);
            ++finished_;
            changed_.notify_all();
        }).detach();
        Settle(lock);
        return true;
    }
    ThreadStarter Starter() {
        return [this](std::function<void()> task) { return Start(std::move(task)); };
    }

    std::vector<std::string> Probed() {
        std::lock_guard lock(mutex_);
        return probed_;
    }
    std::vector<int> Sleeps() {
        std::lock_guard lock(mutex_);
        return sleeps_;
    }
    // Lets every probe answer and waits for all threads (a late answer arrives).
    void Drain() {
        std::unique_lock lock(mutex_);
        released_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return finished_ == started_; });
    }

  private:
    const Machine* Find(const std::string& name) const {
        for (const Machine& m : machines_)
            if (m.name == name) return &m;
        return nullptr;
    }
    // Every thread has finished or waits for a time still to come.
    void Settle(std::unique_lock<std::mutex>& lock) {
        changed_.wait(lock, [&] {
            int later = 0;
            for (const auto& [due, name] : waiting_) later += due > now_ ? 1 : 0;
            return finished_ + later == started_;
        });
    }

    std::vector<Machine> machines_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int now_ = 0;
    int started_ = 0;
    int finished_ = 0;
    bool released_ = false;
    std::multimap<int, std::string> waiting_;
    std::vector<std::string> probed_;
    std::vector<int> sleeps_;
};

class DiscoveryTest : public ::testing::Test {
  protected:
    test::FakeUi ui;
    ScriptedNetwork net;

    ServerSearch Search(int retries, std::size_t capacity = 32) {
        return FindServers(capacity, retries, net, net, ui, net.Starter());
    }
};

using Servers = std::vector<std::string>;

TEST_F(DiscoveryTest, RetriesZeroGivesOneLookAndFindsOnlyImmediateAnswers) {
    net.Add("NOW");
    net.Add("LATE", ProbeResult::Shared, 20);
    net.Add("NOW2");
    for (int retries : {0, -5}) {
        const ServerSearch search = Search(retries);
        EXPECT_EQ(search.servers, (Servers{"\\\\NOW", "\\\\NOW2"})) << retries;
        EXPECT_FALSE(search.full);
        EXPECT_TRUE(net.Sleeps().empty()) << retries;
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DiscoveryTest, EachMachineGetsRetriesWaitsOfTwentyMs) {
    // Virtual time runs on through the search: each machine's answer time is
    // counted from the start of the whole search.
    net.Add("A", ProbeResult::Shared, 60);                // found on the third wait
    net.Add("NOSHARE", ProbeResult::NoSuchShare, 0);      // not a server
    net.Add("ERR", ProbeResult::OtherError, 0);           // one attempt, not a server
    net.Add("JUSTINTIME", ProbeResult::Shared, 60 + 80);  // on the last (fourth) wait
    net.Add("TOOLATE", ProbeResult::Shared, 140 + 80 + 1);
    net.Add("NEVER", ProbeResult::Shared, kNever);
    net.Add("LAST");
    const ServerSearch search = Search(4);
    EXPECT_EQ(search.servers, (Servers{"\\\\A", "\\\\JUSTINTIME", "\\\\LAST"}));
    // A: 3 waits, JUSTINTIME: 4, TOOLATE and NEVER: 4 each, given up on.
    EXPECT_EQ(net.Sleeps(), std::vector<int>(3 + 4 + 4 + 4, 20));
    EXPECT_EQ(net.Probed(), (Servers{"A/VarnixJobsNW", "NOSHARE/VarnixJobsNW", "ERR/VarnixJobsNW",
                                     "JUSTINTIME/VarnixJobsNW", "TOOLATE/VarnixJobsNW",
                                     "NEVER/VarnixJobsNW", "LAST/VarnixJobsNW"}));

    // The late answers arrive now (NEVER says Shared): the result is already made.
    net.Drain();
    EXPECT_EQ(search.servers.size(), 3u);
}

TEST_F(DiscoveryTest, FullTableStopsAtTheFirstServerBeyondCapacity) {
    for (int i = 0; i < 40; ++i) net.Add("S" + std::to_string(100 + i));
    const ServerSearch search = Search(40);
    ASSERT_EQ(search.servers.size(), 32u);
    EXPECT_TRUE(search.full);
    EXPECT_EQ(search.servers.front(), "\\\\S100");
    EXPECT_EQ(search.servers.back(), "\\\\S131");
    // The 33rd is probed (it fills the table over); the rest are not.
    EXPECT_EQ(net.Probed().size(), 33u);
    EXPECT_EQ(net.Probed().back(), "S132/VarnixJobsNW");

    ScriptedNetwork exact;
    for (int i = 0; i < 3; ++i) exact.Add("E" + std::to_string(i));
    const ServerSearch fits = FindServers(3, 0, exact, exact, ui, exact.Starter());
    EXPECT_EQ(fits.servers.size(), 3u);
    EXPECT_FALSE(fits.full);
}

TEST_F(DiscoveryTest, UnsafeMachineNamesAreNeitherProbedNorListed) {
    net.Add("..");
    net.Add("a:b");
    net.Add("dot.");
    net.Add(std::string(30, 'L'));  // "\\" and 30 characters do not fit a job's server
    net.Add(std::string(29, 'M'));
    net.Add("OK");
    EXPECT_EQ(Search(0).servers, (Servers{"\\\\" + std::string(29, 'M'), "\\\\OK"}));
    EXPECT_EQ(net.Probed(), (Servers{std::string(29, 'M') + "/VarnixJobsNW", "OK/VarnixJobsNW"}));
    EXPECT_EQ(ListAllMachines(net, ui), (Servers{std::string(30, 'L'), std::string(29, 'M'), "OK"}))
        << "the plain list shows long names; the pick by hand checks them";
}

TEST_F(DiscoveryTest, ThreadStartFailureEndsTheSearchWithWhatWasFound) {
    net.Add("A");
    net.Add("B");
    net.Add("C");
    net.threadsAllowed = 2;
    const ServerSearch search = Search(0);
    EXPECT_EQ(search.servers, (Servers{"\\\\A", "\\\\B"}));
    EXPECT_FALSE(search.full);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DiscoveryTest, EnumerationResults) {
    net.Add("A");
    net.Add("NO", ProbeResult::NoSuchShare);
    net.Add("B");

    net.enumResult = EnumResult::MoreData;
    EXPECT_EQ(Search(0).servers, (Servers{"\\\\A", "\\\\B"}));
    EXPECT_EQ(ListAllMachines(net, ui), (Servers{"A", "NO", "B"}));
    EXPECT_TRUE(ui.messages.empty());

    net.enumResult = EnumResult::Error;
    const std::size_t probes = net.Probed().size();
    EXPECT_TRUE(Search(40).servers.empty());
    EXPECT_TRUE(ListAllMachines(net, ui).empty());
    EXPECT_EQ(net.Probed().size(), probes);
    ASSERT_EQ(ui.messages.size(), 2u);
    for (const auto& m : ui.messages) {
        EXPECT_EQ(m.text, "An error occured trying to enumerate the servers, please try again.");
        EXPECT_EQ(m.caption, "Error");
        EXPECT_EQ(m.buttons, platform::Buttons::Ok);
    }

    // Where the network can say where it looked, that follows on a line of its own.
    net.enumProblem = "None are named in VARNIX_SMB_SERVERS.";
    ui.messages.clear();
    EXPECT_TRUE(Search(40).servers.empty());
    EXPECT_TRUE(ListAllMachines(net, ui).empty());
    ASSERT_EQ(ui.messages.size(), 2u);
    for (const auto& m : ui.messages)
        EXPECT_EQ(m.text,
                  "An error occured trying to enumerate the servers, please try again.\n"
                  "None are named in VARNIX_SMB_SERVERS.");
}

// Answers from a script, one per question, and counts the questions.
class CountingNetwork : public platform::Network {
  public:
    std::vector<ProbeResult> answers;
    int asked = 0;
    EnumResult EnumerateMachines(std::vector<std::string>&) override { return EnumResult::Ok; }
    ProbeResult Probe(const std::string&, const std::string&) override {
        const ProbeResult answer =
            asked < static_cast<int>(answers.size()) ? answers[asked] : answers.back();
        ++asked;
        return answer;
    }
};

TEST(ProbeShareTest, AttemptsAndAnswers) {
    using P = ProbeResult;
    struct Case {
        std::vector<P> answers;
        int attempts;
        bool shared;
        int asked;
    } cases[] = {
        {{P::Shared}, 1, true, 1},
        {{P::NoSuchShare}, 5, false, 1},  // final at once
        {{P::OtherError}, 3, false, 3},
        {{P::OtherError}, 0, false, 1},  // always at least one question
        {{P::OtherError}, -2, false, 1},
        {{P::OtherError, P::OtherError, P::Shared}, 3, true, 3},
        {{P::OtherError, P::OtherError, P::Shared}, 2, false, 2},
        {{P::OtherError, P::NoSuchShare, P::Shared}, 5, false, 2},
    };
    for (const Case& c : cases) {
        CountingNetwork net;
        net.answers = c.answers;
        EXPECT_EQ(ProbeShare(net, "VarnixJobsNW", "M", c.attempts), c.shared) << c.attempts;
        EXPECT_EQ(net.asked, c.asked) << c.attempts;
    }
}

// Sleeps a little for real, so the real threads get their turn.
class YieldingClock : public platform::Clock {
  public:
    void SleepMs(int) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
};

TEST(DiscoveryLocalTest, SearchesTheFoldersOfTheNetworkRootWithRealThreads) {
    test::TempDir dir;
    test::ScopedEnv root("VARNIX_NETWORK_ROOT", dir.path());
    std::filesystem::create_directories(dir / "srv2/VarnixJobsNW");
    std::filesystem::create_directories(dir / "SRV1/VarnixJobsNW");
    std::filesystem::create_directories(dir / "PC3/Other");
    test::WriteFile(dir / "SRV4/VarnixJobsNW", "a file, not a share");
    test::FakeUi ui;
    YieldingClock clock;
    // Enough waits that every probe of a local folder answers in time.
    const ServerSearch search = FindServers(32, 1000000, platform::LocalNetwork(), clock, ui);
    EXPECT_EQ(search.servers, (Servers{"\\\\SRV1", "\\\\srv2"}));
    EXPECT_EQ(ListAllMachines(platform::LocalNetwork(), ui),
              (Servers{"PC3", "SRV1", "srv2", "SRV4"}));
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace varnix
