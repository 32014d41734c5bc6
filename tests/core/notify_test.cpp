// Following submitted jobs to their end: the pending-jobs file, what a look at
// a status file tells, the notification agent's rounds (with a fake service)
// and the submission's record.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "fake_clock.h"
#include "fake_ui.h"
#include "server/job_follow.h"
#include "server/notify_agent.h"
#include "server/pending_jobs.h"
#include "submit/submit.h"
#include "temp_dir.h"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

// A round trip first, then lines that must each be dropped without spoiling their neighbours.
TEST(PendingJobsFile, ReadsBackWhatItWroteAndLeavesOutLinesThatDoNotRead) {
    // The second key holds a code page byte while its name is UTF-8, so the file has to carry both
    // without converting either.
    const std::vector<PendingJob> jobs = {{1700000000, "\\\\SRV", "PC7_Job0", "Job0"},
                                          {5, "\\\\B", "PC7_Caf\xe9", "Café"}};
    EXPECT_EQ(ParsePendingJobs(FormatPendingJobs(jobs)), jobs);
    const char* const broken[] = {
        "",
        "x\t\\\\SRV\tPC7_Job0\tJob0\n",           // no time
        "12\t\\\\SRV\tPC7_Job0\n",                // a field missing
        "12\t\\\\SRV\tPC7_Job0\tJob0\textra\n",   // one too many
        "12\t\\\\SRV\t\tJob0\n",                  // no key
        "12\t\\\\SRV\tPC7\x01Job0\tJob0\n",       // a control character
        "99999999999999999999\t\\\\SRV\tK\tN\n",  // a time out of range
        "12\tSRV\tPC7_Job0\tJob0\n",              // not a server name
        "12\t\\\\..\tPC7_Job0\tJob0\n",           // a server leading out of the root
        "12\t\\\\SRV\t..\\x\tJob0\n",             // a key leading out of the share
    };
    // Each line is parsed alone, so that none can hide behind another.
    for (const char* line : broken) EXPECT_TRUE(ParsePendingJobs(line).empty()) << "line: " << line;
    // A broken line costs only itself, and the last line counts even without a newline.
    EXPECT_EQ(ParsePendingJobs(std::string(broken[1]) + "7\t\\\\S\tK\tN"),
              (std::vector<PendingJob>{{7, "\\\\S", "K", "N"}}));
}

// Four processes each add 25 jobs to one file. An update that read the file before another's write
// and stored its own version afterwards would lose entries, and the count would fall below 100.
TEST(PendingJobsFile, ConcurrentWritersLoseNoJob) {
    TempDir dir;
    const std::string path = dir / "state/varnix/pending-jobs";
    constexpr int kWriters = 4, kJobs = 25;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (int j = 0; j < kJobs; ++j) {
                // The keys differ between writers and jobs, so no entry replaces another and the
                // total is exact.
                const std::string key = "W" + std::to_string(w) + "_Job" + std::to_string(j);
                // _exit ends the child without running destructors or the rest of the test, which
                // belong to the parent.
                if (!RecordPendingJob(path, {j, "\\\\SRV", key, key}).empty()) _exit(1);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        // All children must have ended before the file is read, or the count could be taken too
        // early.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<PendingJob> jobs;
    ASSERT_EQ(ReadPendingJobs(path, jobs), 0);
    EXPECT_EQ(jobs.size(), static_cast<std::size_t>(kWriters * kJobs));
}

// A job is known by its server and key without regard to case.
TEST(PendingJobsFile, AJobSentAgainReplacesItsEntryAndAMissingFileIsNoJob) {
    TempDir dir;
    const std::string path = dir / "pending-jobs";
    // Filled beforehand to show that reading a missing file succeeds and empties the list.
    std::vector<PendingJob> jobs = {{1, "x", "y", "z"}};
    EXPECT_EQ(ReadPendingJobs(path, jobs), 0);
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(RecordPendingJob(path, {1, "\\\\SRV", "PC7_Job0", "Job0"}), "");
    EXPECT_EQ(RecordPendingJob(path, {2, "\\\\srv", "pc7_job0", "job0"}), "");
    ASSERT_EQ(ReadPendingJobs(path, jobs), 0);
    // The later record wins whole: its time and its spelling replace the first one's.
    EXPECT_EQ(jobs, (std::vector<PendingJob>{{2, "\\\\srv", "pc7_job0", "job0"}}));
}

TEST(PendingJobsFile, ARecordThatCannotBeWrittenSaysSo) {
    TempDir dir;
    // A regular file stands where the folder would have to be, so the record fails for root as
    // well.
    WriteFile(dir / "file", "not a folder");
    const std::string message = RecordPendingJob(dir / "file/pending-jobs", {1, "\\\\S", "K", "N"});
    EXPECT_NE(message.find("The job K was submitted, but its end will not be told"),
              std::string::npos)
        << message;
}

TEST(PendingJobsFile, PathFollowsXdgStateHomeElseHome) {
    {
        // The block ends this setting before the next one of the same variable begins.
        test::ScopedEnv state("XDG_STATE_HOME", "/x/state");
        EXPECT_EQ(PendingJobsPath(), "/x/state/varnix/pending-jobs");
    }
    test::ScopedEnv state("XDG_STATE_HOME", "relative");  // not absolute: ignored
    test::ScopedEnv home("HOME", "/home/jo");
    EXPECT_EQ(PendingJobsPath(), "/home/jo/.local/state/varnix/pending-jobs");
}

// Only the bare word counts, apart from case and a trailing blank. "Completed with errors" is
// therefore a failure, and so is a word not known or none at all.
TEST(JobEnds, TheServersWordsSayHowAJobEnded) {
    const struct {
        const char* word;
        JobEnd end;
    } cases[] = {
        {"Completed", JobEnd::Completed},
        {"completed ", JobEnd::Completed},
        {"Aborted", JobEnd::Aborted},
        {"ABORTED", JobEnd::Aborted},
        {"Failed: missing file", JobEnd::Failed},
        {"Completed with errors", JobEnd::Failed},
        {"Unknown", JobEnd::Failed},
        {"", JobEnd::Failed},
    };
    for (const auto& c : cases) EXPECT_EQ(ClassifyEnd(c.word), c.end) << c.word;
}

// One running job and three ended ones. The lists name the job keys, and each key has a section
// with its status; the agent tests below use the same text.
constexpr const char* kStatus =
    "[System]\r\nSystemStatus=Busy\r\n"
    "[JobList]\r\nJob0=PC7_Running\r\n"
    "[CompletedJobs]\r\nJob0=PC7_Done\r\nJob1=PC7_Stopped\r\nJob2=PC7_Broken\r\n"
    "[PC7_Running]\r\nCurrentStatus=Recording disc 1 of 2\r\n"
    "[PC7_Done]\r\nCurrentStatus=Completed\r\n"
    "[PC7_Stopped]\r\nCurrentStatus=Aborted\r\n"
    "[PC7_Broken]\r\nCurrentStatus=Failed: the file \\\\SRV\\x.wav is missing\r\n";

TEST(JobEnds, ListedJobsAreFoundWithoutRegardToCase) {
    const ListedJobs listed(platform::ProfileSnapshot::Parse(kStatus));
    // A running job is listed but has no end, so EndOf and Lists have to be asked separately.
    EXPECT_FALSE(listed.EndOf("PC7_Running"));
    EXPECT_TRUE(listed.Lists("pc7_running"));
    ASSERT_TRUE(listed.EndOf("pc7_done"));
    EXPECT_EQ(listed.EndOf("pc7_done")->end, JobEnd::Completed);
    EXPECT_EQ(listed.EndOf("PC7_Stopped")->word, "Aborted");
    EXPECT_EQ(listed.EndOf("PC7_Broken")->end, JobEnd::Failed);
    EXPECT_EQ(listed.EndOf("PC7_Broken")->word, "Failed: the file \\\\SRV\\x.wav is missing");
    EXPECT_FALSE(listed.Lists("PC7_Other"));
    // The code page's letters fold too.
    const ListedJobs accented(platform::ProfileSnapshot::Parse(
        "[CompletedJobs]\r\nJob0=PC7_CAF\xC9\r\n[PC7_CAF\xC9]\r\nCurrentStatus=Completed\r\n"));
    // 0xC9 and 0xE9 are É and é in the code page; folding ASCII letters alone would miss this job.
    ASSERT_TRUE(accented.EndOf("pc7_caf\xE9"));
    EXPECT_EQ(accented.EndOf("pc7_caf\xE9")->end, JobEnd::Completed);
}

// Both conditions must hold: a second look, and at least five seconds since the first one that
// missed the job. Looks at 0 and 4.9 are not enough, looks at 0 and 5 are.
TEST(JobEnds, AJobIsGoneOnlyOnceMissingOverTwoLooksAndFiveSeconds) {
    const ListedJobs listed(platform::ProfileSnapshot::Parse(kStatus));
    const struct {
        const char* what;
        std::vector<double> looks;  // times of looks with the job missing
        bool gone;                  // after the last
    } cases[] = {
        {"one look", {0}, false},
        {"two looks within the grace", {0, 4.9}, false},
        {"two looks over it", {0, 5}, true},
        {"many quick looks, then the grace passes", {0, 1, 2, 3, 4, 5.5}, true},
    };
    for (const auto& c : cases) {
        // A follower remembers when it first missed a job, so each case starts with a new one.
        JobFollower follower;
        std::optional<JobEndReport> end;
        // Only the answer to the last look is kept and judged.
        for (double t : c.looks) end = follower.Look("\\\\SRV", "PC7_New", &listed, false, t);
        EXPECT_EQ(end.has_value(), c.gone) << c.what;
        if (end) {
            EXPECT_EQ(end->end, JobEnd::Vanished);
        }
    }
    // A request still waiting, a status file that could not be read, a job
    // that turns up: none of them counts as missing.
    JobFollower follower;
    EXPECT_FALSE(follower.Look("\\\\SRV", "PC7_New", &listed, false, 0));
    // The waiting request at 10 wipes out the miss at 0. The look at 11 is thus a first miss
    // again; counted from 0 it would have ended the job.
    EXPECT_FALSE(follower.Look("\\\\SRV", "PC7_New", &listed, true, 10));
    EXPECT_FALSE(follower.Look("\\\\SRV", "PC7_New", &listed, false, 11));
    // With no status to look at, nothing is decided, though 19 seconds have passed since the miss
    // at 11.
    EXPECT_FALSE(follower.Look("\\\\SRV", "PC7_New", nullptr, false, 30));
    EXPECT_FALSE(follower.Look("\\\\SRV", "PC7_Running", &listed, false, 40));
    EXPECT_FALSE(follower.Look("\\\\SRV", "PC7_Running", &listed, false, 50));
}

// The notification service: records what it was told; fails while asked to.
class FakeNotifier : public platform::Notifier {
  public:
    std::vector<platform::Notification> told;
    bool failing = false;

    std::optional<std::uint32_t> Notify(const platform::Notification& note,
                                        std::string& error) override {
        if (failing) {
            error = "no service";
            return std::nullopt;
        }
        told.push_back(note);
        // The first notification gets the id 101, the next 102; the action test relies on these
        // numbers.
        return static_cast<std::uint32_t>(told.size() + 100);
    }
    // No action ever arrives here; the tests hand actions to ServerOfAction themselves.
    std::vector<platform::ActionInvoked> WaitForActions(int) override { return {}; }
};

// A network root with the servers SRV and OTHER, and a state file.
class AgentTest : public ::testing::Test {
  protected:
    // Members are built in this order. The folder comes first because the others lie in it, and
    // the agent last because it is given the state path, the notifier and a callback that fills
    // reports.
    TempDir dir;
    test::ScopedEnv rootEnv{"VARNIX_NETWORK_ROOT", dir / "net"};
    std::string state = dir / "state/varnix/pending-jobs";
    FakeNotifier notifier;
    std::vector<std::string> reports;
    NotifyAgent agent{state, notifier, [this](const std::string& m) { reports.push_back(m); }};
    std::int64_t now = 1700000000;

    void SetStatus(const std::string& server, const std::string& text) {
        WriteFile(dir / ("net/" + server + "/VarnixJobsNW/Status/QZSTATUS.TXT"), text);
    }
    void Pend(const std::string& server, const std::string& name) {
        // In a helper a failed ASSERT only leaves the helper, not the test that called it.
        ASSERT_EQ(RecordPendingJob(state, {now, "\\\\" + server, "PC7_" + name, name}), "");
    }
    std::vector<PendingJob> Pending() {
        std::vector<PendingJob> jobs;
        EXPECT_EQ(ReadPendingJobs(state, jobs), 0);
        return jobs;
    }
};

// Four jobs are pending and three have ended, so one round must tell three and keep the fourth.
TEST_F(AgentTest, EachEndIsToldOnceWithTheServersWordAndFailuresAreCritical) {
    SetStatus("SRV", kStatus);
    for (const char* name : {"Done", "Stopped", "Broken", "Running"}) Pend("SRV", name);
    const auto round = agent.RunRound(now, 0);
    EXPECT_EQ(round.serversRead, 1);
    ASSERT_EQ(notifier.told.size(), 3u);
    const struct {
        const char* summary;
        const char* body;
        platform::Urgency urgency;
    } expected[] = {
        {"Done", "Completed\nServer: \\\\SRV", platform::Urgency::Normal},
        {"Stopped", "Aborted\nServer: \\\\SRV", platform::Urgency::Normal},
        {"Broken", "Failed: the file \\\\SRV\\x.wav is missing\nServer: \\\\SRV",
         platform::Urgency::Critical},
    };
    // The notifications come in the order in which the jobs were recorded.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(notifier.told[i].summary, expected[i].summary);
        EXPECT_EQ(notifier.told[i].body, expected[i].body);
        EXPECT_EQ(notifier.told[i].urgency, expected[i].urgency);
        EXPECT_EQ(notifier.told[i].desktopEntry, VARNIX_APP_ID);
        EXPECT_EQ(notifier.told[i].appIcon, "varnix-client");
    }
    // Jobs that were told have left the file; only the running one is still followed.
    EXPECT_EQ(Pending(), (std::vector<PendingJob>{{now, "\\\\SRV", "PC7_Running", "Running"}}));
    agent.RunRound(now + 5, 5);
    agent.RunRound(now + 10, 10);
    EXPECT_EQ(notifier.told.size(), 3u) << "told once";
    // The action of a notification opens the status of its server.
    EXPECT_EQ(agent.ServerOfAction({101, kShowStatusAction}), "\\\\SRV");
    EXPECT_EQ(agent.ServerOfAction({101, "default"}), "\\\\SRV");
    EXPECT_FALSE(agent.ServerOfAction({101, "other"}));
    EXPECT_FALSE(agent.ServerOfAction({7, kShowStatusAction}));
}

// The agents share nothing but the state file, so the second can learn only from it that the end
// was told. The sum is checked, not which of them told it.
TEST_F(AgentTest, TwoAgentsOnOneStateFileTellEachEndOnce) {
    FakeNotifier second;
    NotifyAgent other(state, second, [](const std::string&) {});
    SetStatus("SRV", kStatus);
    Pend("SRV", "Done");
    agent.RunRound(now, 0);
    other.RunRound(now, 0);
    EXPECT_EQ(notifier.told.size() + second.told.size(), 1u);
}

TEST_F(AgentTest, OnlyServersWithPendingJobsAreReadAndNothingWhenNoneIs) {
    // No job has been recorded yet, so there is no state file and no server to read.
    EXPECT_EQ(agent.RunRound(now, 0).serversRead, 0);
    SetStatus("SRV", kStatus);
    SetStatus("OTHER", kStatus);
    Pend("OTHER", "Running");
    Pend("OTHER", "Running2");
    // SRV has a status file but no pending job, and the two jobs on OTHER need only one read.
    EXPECT_EQ(agent.RunRound(now, 0).serversRead, 1);
}

TEST_F(AgentTest, AJobThatLeavesTheListsIsToldAsNoLongerListed) {
    SetStatus("SRV", kStatus);
    Pend("SRV", "Running");
    agent.RunRound(now, 0);
    SetStatus("SRV", "[System]\r\nSystemStatus=Idle\r\n");  // the server was reset
    // The first miss is at 5, so the job is still followed. The second at 10 completes the five
    // seconds and ends it.
    agent.RunRound(now + 5, 5);
    EXPECT_TRUE(notifier.told.empty());
    agent.RunRound(now + 10, 10);
    ASSERT_EQ(notifier.told.size(), 1u);
    EXPECT_EQ(notifier.told[0].body, "No longer listed\nServer: \\\\SRV");
    EXPECT_TRUE(Pending().empty());
}

TEST_F(AgentTest, AServerThatCannotBeReadEndsNothing) {
    Pend("GONE", "Running");
    // The rounds run to 15 seconds, well past the grace, so a failed read counted as a miss would
    // end the job here.
    for (int i = 0; i < 4; ++i) agent.RunRound(now + i * 5, i * 5.0);
    EXPECT_TRUE(notifier.told.empty());
    EXPECT_EQ(Pending().size(), 1u);
}

TEST_F(AgentTest, OldJobsExpireAndAreSaidSo) {
    SetStatus("SRV", kStatus);
    Pend("SRV", "Running");
    // At exactly the limit the job is kept; one second more drops it. The second argument is only
    // 0 and then 5, so the age is taken from the first.
    agent.RunRound(now + kPendingExpirySeconds, 0);
    EXPECT_EQ(Pending().size(), 1u);
    agent.RunRound(now + kPendingExpirySeconds + 1, 5);
    EXPECT_TRUE(Pending().empty());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "no longer following PC7_Running on \\\\SRV: submitted over 7 days ago");
    // An expired job goes to the reports only, as nothing is known about how it ended.
    EXPECT_TRUE(notifier.told.empty());
}

TEST_F(AgentTest, AnEndTheServiceDidNotTakeIsToldLaterAndTheFailureSaidOnce) {
    SetStatus("SRV", kStatus);
    Pend("SRV", "Done");
    notifier.failing = true;
    agent.RunRound(now, 0);
    agent.RunRound(now + 5, 5);
    // The job stays in the file until the service takes the notification. Two rounds fail, but the
    // reason is reported once.
    EXPECT_EQ(Pending().size(), 1u);
    EXPECT_EQ(reports, std::vector<std::string>{"cannot tell the end of PC7_Done: no service"});
    notifier.failing = false;
    agent.RunRound(now + 10, 10);
    ASSERT_EQ(notifier.told.size(), 1u);
    EXPECT_TRUE(Pending().empty());
}

TEST(NotificationText, BodyMarkupIsEscaped) {
    // The ampersands brought in by the escapes for the angle brackets must not be escaped again.
    EXPECT_EQ(platform::EscapeNotificationMarkup("a<b>&c"), "a&lt;b&gt;&amp;c");
}

// The submission records a job with client notification on, and only then.
TEST(SubmitRecord, AJobWithNotificationOnIsRecordedOnceSubmitted) {
    for (const bool notify : {true, false}) {
        TempDir dir;
        test::ScopedEnv rootEnv{"VARNIX_NETWORK_ROOT", dir / "net"};
        test::ScopedEnv tmpEnv{"TMPDIR", dir / "tmp"};
        // Temporary files are to go below the test's own folder, which has to exist for that.
        fs::create_directories(dir / "tmp");
        const std::string share = dir / "net/SRV/VarnixJobsNW";
        WriteFile(share + "/Status/QZSTATUS.TXT", "[System]\r\nSystemStatus=Idle\r\n");
        WriteFile(dir / "src/a.txt", "a");
        test::FakeUi ui;
        SubmitContext ctx{ui, "\\\\SRV\\VarnixJobsNW\\Status\\QZSTATUS.TXT", "PC7", nullptr};
        // Given outright, so that the record lands in the test's folder and not in the user's
        // state folder.
        ctx.pendingJobsPath = dir / "state/pending-jobs";
        JobDescription job = ZeroJob();
        SetField(job.Server, "\\\\SRV");
        SetField(job.ShareFolder, kShareFolder);
        SetField(job.ClientID, "PC7");
        job.Options.ClientNotify = notify ? 1 : 0;
        bool offlineAsked = false;
        test::CountingClock clock;
        ASSERT_EQ(RunSubmitFlow(job, {dir / "src/a.txt"}, {"1", "4", "Caf\xe9"}, ctx, offlineAsked,
                                clock),
                  SubmitOutcome::Submitted);
        std::vector<PendingJob> jobs;
        ASSERT_EQ(ReadPendingJobs(ctx.pendingJobsPath, jobs), 0);
        // The job is submitted either way; without notification the list must stay empty.
        if (!notify) {
            EXPECT_TRUE(jobs.empty());
            continue;
        }
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].server, "\\\\SRV");
        // The key is the client ID, an underscore and the job name in code page bytes, whereas the
        // name below is turned into UTF-8.
        EXPECT_EQ(jobs[0].jobKey, "PC7_Caf\xe9") << "as the server lists it";
        EXPECT_EQ(jobs[0].name, "Café") << "as the user reads it";
    }
}

}  // namespace
}  // namespace varnix
