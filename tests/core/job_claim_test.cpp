/*
 * Plays out what happens when a submission takes the claim file of a job while other takers, live
 * or ended, touch the same file. The files are real ones in a temporary folder, but SteppedFiles
 * stands between them and JobClaim: its hook runs before a create, read or remove and can answer
 * with an error or let something else happen at that exact point. Races therefore run in one
 * thread and in a fixed order. The text form of a claim, and the rule for judging its holder, are
 * checked by themselves at the end.
 */
#include "submit/job_claim.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/system.h"
#include "temp_dir.h"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using State = JobClaim::State;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The share's real files, with a hook before each call that may answer in
// the share's place or let another taker run first.
class SteppedFiles : public ClaimFiles {
  public:
    // op is "create", "read" or "remove"; an answer other than nullopt is given
    // instead of the call.
    std::function<std::optional<int>(const std::string& op, const std::string& path)> before;
    // Plays the world moving on while the taker waits; a test removes the claim here to act as a
    // holder that finishes meanwhile.
    std::function<void()> onPause;
    int pauses = 0;

    // An answer from the hook becomes the result and the real file stays untouched. Without one
    // the real call runs after the hook, so it meets whatever the hook has just done to the
    // folder.
    int Create(const std::string& path, const std::string& content) override {
        if (const auto answer = Hook("create", path)) return *answer;
        return ClaimFiles::Create(path, content);
    }
    int Read(const std::string& path, std::string& content, std::time_t& changed) override {
        if (const auto answer = Hook("read", path)) return *answer;
        return ClaimFiles::Read(path, content, changed);
    }
    int Remove(const std::string& path) override {
        if (const auto answer = Hook("remove", path)) return *answer;
        return ClaimFiles::Remove(path);
    }
    // Counts the wait and returns at once without calling the base class, so a taker that waits
    // until it gives up costs the test no time.
    void Pause() override {
        ++pauses;
        if (onPause) onPause();
    }

  private:
    // Calling an empty std::function throws, so the test for one lets a SteppedFiles without a
    // hook go straight to the real files.
    std::optional<int> Hook(const std::string& op, const std::string& path) {
        return before ? before(op, path) : std::nullopt;
    }
};

// A share root holding the claim of PC7_Job0.
class JobClaimTest : public ::testing::Test {
  protected:
    TempDir dir;
    Placement place{"PC7_Job0", "PC7_Job0.jrq", dir.path() + "/", "", "", "", ""};
    // Must equal the path JobClaim makes from place, since the hooks tell claim and lock apart by
    // comparing against it.
    std::string claim = dir / ".PC7_Job0.claim";
    std::string machine = platform::MachineId();

    // The tag of a process of this machine that has ended.
    static std::string EndedTag() {
        // The child's number replaces the one before the first space of this process's own tag,
        // and the rest is kept. waitpid reaps the child, so the number no longer belongs to a
        // process when the tag is used; _exit keeps the child from running the test program's exit
        // handlers.
        const std::string self = platform::ProcessTag();
        const pid_t child = fork();
        if (child == 0) _exit(0);
        waitpid(child, nullptr, 0);
        return std::to_string(child) + self.substr(self.find(' '));
    }
    void LeaveClaim(const std::string& content) { WriteFile(claim, content); }
    std::vector<std::string> Entries() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(JobClaimTest, AClaimChangingHandsIsWaitedForThenCountsAsHeld) {
    // Names this test process, which is running, so the claim cannot pass for one left behind.
    const std::string live = ClaimText({"PC7", platform::ProcessTag(), machine});
    struct Case {
        const char* name;
        std::string op;      // the call the share answers with error
        int error;           // EBUSY or EINVAL, as a claim being removed answers
        int times;           // how often; -1 for good
        bool goneAtPause;    // its holder has removed it once the taker pauses
        std::string before;  // the claim in the share; empty for none
        State state;
    };
    const std::string stale = ClaimText({"PC7", EndedTag(), machine});
    // In the first three rows the holder's file vanishes at the first pause, so the taker ends
    // with a plain Held. In the fourth it stays unreadable for good and the taker gives up as
    // Busy. In the last the claim is stale and its removal fails three times before it works,
    // which still has to end as TakenOver.
    const Case cases[] = {
        {"read while removed", "read", EBUSY, 2, true, live, State::Held},
        {"read while removed (invalid)", "read", EINVAL, 1, true, live, State::Held},
        {"made while the old one is removed", "create", EBUSY, 1, true, live, State::Held},
        {"removed by its holder for longer", "read", EBUSY, -1, false, live, State::Busy},
        {"a left-behind one being read by another", "remove", EBUSY, 3, false, stale,
         State::TakenOver},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(claim);
        LeaveClaim(c.before);
        SteppedFiles files;
        int left = c.times;
        // Errors are given only for the chosen call on the claim itself, not on a lock. A positive
        // count runs down to zero and then lets calls through; -1 is neither zero nor counted
        // down, so the error stays for good.
        files.before = [&](const std::string& op, const std::string& path) -> std::optional<int> {
            if (op != c.op || path != claim || left == 0) return std::nullopt;
            if (left > 0) --left;
            return c.error;
        };
        files.onPause = [&] {
            if (c.goneAtPause) fs::remove(claim);
        };
        {
            // The inner block ends the taker's life before the folder is looked at: its destructor
            // has to remove a claim it won, and leave alone one it did not get.
            JobClaim taker(place, "PC7", machine, files);
            EXPECT_EQ(taker.Take(), c.state);
            EXPECT_GT(files.pauses, 0);
            if (c.state == State::Busy) {
                // No read of the claim succeeds in this case, so the text cannot name a process or
                // a computer.
                EXPECT_EQ(taker.owner(), "a submission that is ending");
            }
        }
        EXPECT_EQ(fs::exists(claim), c.state == State::Busy) << "given up at the end";
        EXPECT_EQ(Entries().size(), c.state == State::Busy ? 1u : 0u) << "no lock is left";
    }
}

// Two takers of one claim left behind, the second running whole at a point of
// the first's: exactly one holds it whatever the point.
TEST_F(JobClaimTest, OfTwoTakersOfAClaimLeftBehindExactlyOneWins) {
    const std::string stale = ClaimText({"PC7", EndedTag(), machine});
    struct Case {
        const char* name;
        std::string op;  // the first's call before which the second runs
        int nth;         // which of them (from 1)
        bool lock;       // a call on the lock, else on the claim
    };
    // The numbers count calls of one kind on one file. The first read of the claim is the one that
    // judges it, so read 2 is the second look, taken under the lock; create 2 is the new attempt
    // once the old claim is gone.
    const Case cases[] = {
        {"after the first judged it", "create", 1, true},
        {"while the first holds the lock", "read", 2, false},
        {"after the first removed it", "create", 2, false},
        {"while the first holds the lock, the claim removed", "remove", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : Entries()) fs::remove(dir / name);
        LeaveClaim(stale);
        SteppedFiles firstFiles, secondFiles;
        // Both takers stay alive until the end of the round, so the winner's claim is still in the
        // folder when it is checked.
        JobClaim first(place, "PC7", machine, firstFiles);
        JobClaim second(place, "PC7", machine, secondFiles);
        std::optional<State> secondState;
        int seen = 0;
        firstFiles.before = [&](const std::string& op, const std::string& path) {
            // A lock's path is the claim's path with something added, so a longer path that starts
            // with the claim's is a lock.
            const bool onLock = path.size() > claim.size() && path.rfind(claim, 0) == 0;
            // The counter moves only on a matching call, because && stops earlier otherwise, so
            // the second taker runs once. It has files without a hook, and so completes its whole
            // Take inside this one call of the first.
            if (op == c.op && onLock == c.lock && ++seen == c.nth) secondState = second.Take();
            return std::optional<int>();
        };
        const State firstState = first.Take();
        ASSERT_TRUE(secondState.has_value()) << "the second never ran";
        const auto wins = [](State s) { return s == State::Held || s == State::TakenOver; };
        // The two results must differ: equal ones would mean two holders or none. The next check
        // asks that the loser says Busy.
        EXPECT_NE(wins(firstState), wins(*secondState))
            << static_cast<int>(firstState) << " " << static_cast<int>(*secondState);
        EXPECT_TRUE(firstState == State::Busy || *secondState == State::Busy);
        EXPECT_EQ(Entries(), std::vector<std::string>{".PC7_Job0.claim"}) << "no lock is left";
        EXPECT_NE(ReadFile(claim), stale);
    }
}

TEST_F(JobClaimTest, ATakerKilledWhileItTookOverIsTakenOverInTurn) {
    const std::string stale = ClaimText({"PC7", EndedTag(), machine});
    LeaveClaim(stale);
    // Its lock is named after the claim it was taking over; find it as the
    // next taker does.
    SteppedFiles files;
    std::string lock;
    files.before = [&](const std::string& op, const std::string& path) -> std::optional<int> {
        // The first create on a path other than the claim is the taker's lock. Planting a file
        // there just before the real create makes that create run into a lock of an ended process,
        // without the test having to know how locks are named.
        if (op == "create" && path != claim && lock.empty()) {
            lock = path;
            WriteFile(lock, ClaimText({"PC7", EndedTag(), machine}));
        }
        return std::nullopt;
    };
    JobClaim taker(place, "PC7", machine, files);
    EXPECT_EQ(taker.Take(), State::TakenOver);
    ASSERT_FALSE(lock.empty());
    EXPECT_EQ(Entries(), std::vector<std::string>{".PC7_Job0.claim"});

    // A live taker's lock keeps others out.
    fs::remove(claim);
    LeaveClaim(stale);
    lock.clear();
    files.before = [&](const std::string& op, const std::string& path) -> std::optional<int> {
        if (op == "create" && path != claim && lock.empty()) {
            lock = path;
            // Same planting, but the lock now names this running process, so it must be respected:
            // the result is Busy and the stale claim stays as it was.
            WriteFile(lock, ClaimText({"PC7", platform::ProcessTag(), machine}));
        }
        return std::nullopt;
    };
    JobClaim other(place, "PC7", machine, files);
    EXPECT_EQ(other.Take(), State::Busy);
    EXPECT_EQ(ReadFile(claim), stale);
    EXPECT_EQ(other.owner(), "a submission taking it over from " + OwnerText(ReadClaim(stale)));
}

TEST(ClaimContent, NamesItsHolderAndOnlyItsMachineAsksItsProcess) {
    const std::string tag = platform::ProcessTag();
    const ClaimHolder holder = ReadClaim("Computer=PC7\r\nProcess=" + tag + "\r\nMachine=m1\r\n");
    EXPECT_EQ(holder.computer, "PC7");
    EXPECT_EQ(holder.process, tag);
    EXPECT_EQ(holder.machine, "m1");
    // Writing the holder back gives the same bytes it was read from, line order and CRLF ends
    // included.
    EXPECT_EQ(ClaimText(holder), "Computer=PC7\r\nProcess=" + tag + "\r\nMachine=m1\r\n");
    EXPECT_EQ(OwnerText(holder), "process " + tag.substr(0, tag.find(' ')) + " on PC7");

    struct Case {
        const char* name;
        ClaimHolder found;
        ClaimRule rule;
    };
    // Asking the process needs the same computer name, a complete tag, and a machine that matches
    // or is absent. A missing computer name counts as cut short even when the tag and machine are
    // good; the other rows fall back to age.
    const Case cases[] = {
        {"this machine's", {"PC7", tag, "m1"}, ClaimRule::Process},
        {"of an older version, naming this computer", {"PC7", tag, ""}, ClaimRule::Process},
        {"another machine of the same name", {"PC7", tag, "m2"}, ClaimRule::Age},
        {"another computer", {"PC9", tag, "m1"}, ClaimRule::Age},
        {"a process that cannot be read", {"PC7", "abc", "m1"}, ClaimRule::Age},
        {"a number alone", {"PC7", "1234", ""}, ClaimRule::Age},
        {"no process", {"PC7", "", "m1"}, ClaimRule::Age},
        {"no computer", {"", tag, "m1"}, ClaimRule::CutShort},
    };
    for (const Case& c : cases) EXPECT_EQ(RuleFor(c.found, "PC7", "m1"), c.rule) << c.name;
}

}  // namespace
}  // namespace varnix
