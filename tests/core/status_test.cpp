/*
 * Checks how the server's status file is found, parsed and judged: field defaults and cuts, job
 * lists, name matching, the online test and the handling of missing, oversized or half-written
 * files. The fixture makes a temporary folder the network root, so a test writes the file through
 * its local path and the code under test reads it through the UNC path. Reads go either straight
 * from the path or through a snapshot that several queries share. Clocks that count, or rewrite
 * the file, stand in for real waiting, so the number of retries can be checked exactly.
 */
#include "server/status.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "big_status.h"
#include "fake_clock.h"
#include "job/job_description.h"
#include "platform/files.h"
#include "temp_dir.h"

namespace varnix {
namespace {

using test::CountingClock;
using test::TempDir;
using test::WriteFile;

// A share under a private network root: \\SRV maps to <dir>/SRV.
class StatusTest : public ::testing::Test {
  protected:
    // Must stay the first member: root and localPath are initialised from it, and members are
    // built in the order of their declaration.
    TempDir dir;
    test::ScopedEnv root{"VARNIX_NETWORK_ROOT", dir.path()};
    std::string statusPath = StatusFilePath("\\\\SRV");
    // The same file as statusPath, seen from the local file system: the server name becomes a
    // folder below dir.
    std::string localPath = dir / "SRV/VarnixJobsNW/Status/QZSTATUS.TXT";

    void WriteStatus(const std::string& text) { WriteFile(localPath, text); }
};

TEST_F(StatusTest, PathIsBuiltFromTheServerText) {
    EXPECT_EQ(statusPath, "\\\\SRV\\VarnixJobsNW\\Status\\QZSTATUS.TXT");
}

TEST_F(StatusTest, ServerStatusValuesDefaultsAndCuts) {
    // The description of 150 characters comes back as 99, the most this text field keeps.
    WriteStatus("[System]\r\nSystemDesc=" + std::string(150, 'd') +
                "\r\nSystemStatus=Idle\r\nDriveSpace=2048\r\nGoodDiscsLife=12abc\r\n"
                "BadDiscsLife=x\r\nGoodDiscsLaunch=-3\r\nBadDiscsLaunch=\r\n");
    const ServerStatus status = ReadServerStatus(statusPath);
    EXPECT_EQ(GetField(status.SystemDesc), std::string(99, 'd'));
    EXPECT_EQ(GetField(status.SystemStatus), "Idle");
    EXPECT_EQ(status.DriveSpace, 2048);
    // A number is read from its leading digits, so 12abc gives 12. Text without digits and an
    // empty value both give 0, while a minus sign is kept.
    EXPECT_EQ(status.GoodDiscsLife, 12);
    EXPECT_EQ(status.BadDiscsLife, 0);
    EXPECT_EQ(status.GoodDiscsLaunch, -3);
    EXPECT_EQ(status.BadDiscsLaunch, 0);

    // With no [System] section at all, texts fall back to "Unknown" and numbers to 0, and the
    // summary built from the server name agrees.
    WriteStatus("[JobList]\r\nJob0=A\r\n");
    const ServerStatus none = ReadServerStatus(statusPath);
    EXPECT_EQ(GetField(none.SystemDesc), "Unknown");
    EXPECT_EQ(GetField(none.SystemStatus), "Unknown");
    EXPECT_EQ(none.DriveSpace, 0);
    const ServerSummary summary = ReadServerSummary("\\\\SRV");
    EXPECT_EQ(summary.status, "Unknown");
    EXPECT_EQ(summary.driveSpace, 0);
}

TEST_F(StatusTest, JobStatusReadsTheJobsSection) {
    WriteStatus(
        "[PC7_Job0]\r\nJobID=Job0\r\nClientID=PC7\r\nCurrentStatus=Recording\r\n"
        "TimeCreated=10:00\r\nTimeStarted=10:01\r\nJobsAhead=1\r\nDiscsAhead=2\r\n"
        "DiscsRemaining=3\r\nGoodDiscs=4\r\nBadDiscs=5\r\n");
    // The section is asked for in lower case although the file writes PC7_Job0, so section names
    // must match without regard to case.
    const JobStatusEntry job = ReadJobStatus(statusPath, "pc7_job0");
    EXPECT_EQ(GetField(job.JobID), "Job0");
    EXPECT_EQ(GetField(job.ClientID), "PC7");
    EXPECT_EQ(GetField(job.CurrentStatus), "Recording");
    EXPECT_EQ(GetField(job.TimeCreated), "10:00");
    EXPECT_EQ(GetField(job.TimeStarted), "10:01");
    // TimeCompleted is the one key the section above leaves out, which is why it alone shows the
    // default.
    EXPECT_EQ(GetField(job.TimeCompleted), "Unknown");
    EXPECT_EQ(job.JobsAhead, 1);
    EXPECT_EQ(job.DiscsAhead, 2);
    EXPECT_EQ(job.DiscsRemaining, 3);
    EXPECT_EQ(job.GoodDiscs, 4);
    EXPECT_EQ(job.BadDiscs, 5);
}

TEST_F(StatusTest, ListsStopAtTheFirstMissingOrEmptyEntry) {
    // Both ways a list can end: JobList has no Job2, so D is never reached, and Job1 of
    // CompletedJobs is empty, so E is never reached.
    WriteStatus(
        "[JobList]\r\nJob0=A\r\nJob1=B\r\nJob3=D\r\n"
        "[CompletedJobs]\r\nJob0=C\r\nJob1=\r\nJob2=E\r\n");
    const StatusSnapshot status = ReadStatusSnapshot(statusPath);
    using Names = std::vector<std::string>;
    // Current jobs come before completed ones; the capacity of 99 plays no part with so few
    // entries.
    EXPECT_EQ(ListJobNames(status, JobListFilter::AllJobs, "PC", 99), (Names{"A", "B", "C"}));
    EXPECT_EQ(ListJobNames(status, JobListFilter::CurrentJobs, "PC", 99), (Names{"A", "B"}));
    EXPECT_EQ(ListJobNames(status, JobListFilter::CompletedJobs, "PC", 99), (Names{"C"}));
    // The lookup covers both lists and ignores case. D and E lie behind the gaps, so their names
    // count as free.
    EXPECT_TRUE(JobIdInUse(status, "a"));
    EXPECT_TRUE(JobIdInUse(status, "c"));
    EXPECT_FALSE(JobIdInUse(status, "D"));
    EXPECT_FALSE(JobIdInUse(status, "E"));
}

// A Windows server takes PC7_été for PC7_Été: the same folder, the same section.
TEST_F(StatusTest, JobNamesMatchWithoutRegardToTheCodePagesCase) {
    // In the Windows code page the byte C9 is the capital and E9 the small accented letter. They
    // must fold together as ASCII letters do.
    WriteStatus(
        "[JobList]\r\nJob0=PC7_\xC9t\xE9\r\n[CompletedJobs]\r\nJob0=PC7_CAF\xC9\r\n"
        "[PC7_CAF\xC9]\r\nCurrentStatus=Completed\r\n");
    const StatusSnapshot status = ReadStatusSnapshot(statusPath);
    EXPECT_TRUE(JobIdInUse(status, "PC7_\xE9t\xE9"));
    EXPECT_TRUE(JobIdInUse(status, "pc7_caf\xE9"));
    // Folding changes the case and does not strip accents, so the plain spelling is a different
    // name.
    EXPECT_FALSE(JobIdInUse(status, "PC7_Ete"));
    EXPECT_EQ(GetField(ReadJobStatus(status, "PC7_caf\xE9").CurrentStatus), "Completed");
}

TEST_F(StatusTest, MyJobsCompareTheClientExactly) {
    WriteStatus(
        "[JobList]\r\nJob0=PC7_A\r\nJob1=pc7_B\r\nJob2=X_C\r\n"
        "[CompletedJobs]\r\nJob0=PC7_D\r\n"
        "[PC7_A]\r\nClientID=PC7\r\n[pc7_B]\r\nClientID=pc7\r\n[X_C]\r\nClientID=X\r\n"
        "[PC7_D]\r\nClientID=PC7\r\n");
    // pc7_B is left out because its client differs in case, although job names themselves match in
    // any case. PC7_D shows that completed jobs are searched too.
    EXPECT_EQ(ListJobNames(ReadStatusSnapshot(statusPath), JobListFilter::MyJobs, "PC7", 99),
              (std::vector<std::string>{"PC7_A", "PC7_D"}));
}

TEST_F(StatusTest, CapacityCutsTheCompletedJobs) {
    // 80 current and 40 completed jobs compete for 99 places: the current ones fill indexes 0 to
    // 79, which leaves 19 places, done0 to done18.
    std::string text = "[JobList]\r\n";
    for (int i = 0; i < 80; ++i)
        text += "Job" + std::to_string(i) + "=cur" + std::to_string(i) + "\r\n";
    text += "[CompletedJobs]\r\n";
    for (int i = 0; i < 40; ++i)
        text += "Job" + std::to_string(i) + "=done" + std::to_string(i) + "\r\n";
    WriteStatus(text);
    const auto names = ListJobNames(ReadStatusSnapshot(statusPath), JobListFilter::AllJobs, "", 99);
    ASSERT_EQ(names.size(), 99u);
    EXPECT_EQ(names[79], "cur79");
    EXPECT_EQ(names[80], "done0");
    EXPECT_EQ(names[98], "done18");
    EXPECT_TRUE(
        ListJobNames(ReadStatusSnapshot(statusPath), JobListFilter::AllJobs, "", 0).empty());
}

TEST_F(StatusTest, LongIdentifiersAreCutAndTheirSectionIsNotFound) {
    // The name is cut from 120 to 99 characters, but the section heading keeps all 120. The cut
    // name therefore finds no section and the status falls back to "Unknown".
    const std::string id(120, 'j');
    WriteStatus("[JobList]\r\nJob0=" + id + "\r\n[" + id + "]\r\nCurrentStatus=Done\r\n");
    const StatusSnapshot status = ReadStatusSnapshot(statusPath);
    const auto names = ListJobNames(status, JobListFilter::AllJobs, "", 99);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], std::string(99, 'j'));
    EXPECT_EQ(GetField(ReadJobStatus(status, names[0]).CurrentStatus), "Unknown");
}

TEST_F(StatusTest, OnlineUnlessOfflineFiveTimes) {
    struct Case {
        const char* file;
        bool online;
        // Waits between the looks at the file: five looks make four waits, and an online answer at
        // the first look makes none.
        std::size_t sleeps;
    };
    // A server counts as offline when the whole value is Offline in any case, or when no
    // SystemStatus can be found. A longer text that merely starts with Offline, or an empty value,
    // counts as online.
    const Case cases[] = {
        {"[System]\r\nSystemStatus=Idle\r\n", true, 0},
        {"[System]\r\nSystemStatus=Offline\r\n", false, 4},
        {"[system]\r\nsystemstatus=oFFLINE\r\n", false, 4},
        {"[System]\r\nSystemStatus=Offline since 10:00\r\n", true, 0},
        {"[System]\r\nSystemStatus=\r\n", true, 0},
        {"[JobList]\r\n", false, 4},
        {nullptr, false, 4},  // no status file at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        // Takes away the previous case's file, so that the case without a file really has none.
        std::filesystem::remove(localPath);
        if (c.file) WriteStatus(c.file);
        CountingClock clock;
        const OnlineCheck check = CheckServerOnline(statusPath, clock);
        EXPECT_EQ(check.online, c.online);
        // Being offline is an answer, not an error, so the message stays empty even when the file
        // is missing.
        EXPECT_EQ(check.error, "");
        EXPECT_EQ(clock.sleeps.size(), c.sleeps);
        for (int ms : clock.sleeps) EXPECT_EQ(ms, 100);
    }
}

// A long-running server lists tens of thousands of jobs: more than the old
// 8 MiB reading limit, which made the whole file read as missing.
TEST_F(StatusTest, FortyThousandJobsAreReadWhole) {
    WriteStatus(test::BigStatusText(100, 39900));
    // Guards the test itself: with a text of 8388608 bytes or less it would no longer exercise a
    // large file.
    ASSERT_GT(std::filesystem::file_size(localPath), 8u << 20);
    const StatusSnapshot status = ReadStatusSnapshot(statusPath);
    EXPECT_EQ(StatusReadError(status, statusPath), "");
    EXPECT_EQ(GetField(ReadServerStatus(status).SystemStatus), "Busy");
    EXPECT_EQ(ReadServerStatus(status).DriveSpace, 2048);
    EXPECT_TRUE(JobIdInUse(status, "pc7_job39999"));
    EXPECT_TRUE(JobIdInUse(status, "PC7_Job99"));
    // The 100 and 39900 jobs are numbered from 0 to 39999, so this is the first free number.
    EXPECT_FALSE(JobIdInUse(status, "PC7_Job40000"));
    EXPECT_EQ(ListJobNames(status, JobListFilter::AllJobs, "", SIZE_MAX).size(), 40000u);
    const auto mine = ListJobNames(status, JobListFilter::MyJobs, "PC7", 99);
    ASSERT_EQ(mine.size(), 99u);
    EXPECT_EQ(mine.back(), "PC7_Job98");
    const JobStatusEntry last = ReadJobStatus(status, "PC7_Job39999");
    EXPECT_EQ(GetField(last.CurrentStatus), "Completed");
    EXPECT_EQ(GetField(last.JobID), "Job39999");
    EXPECT_EQ(ReadJobStatus(status, "PC7_Job5").JobsAhead, 5);
    CountingClock clock;
    EXPECT_TRUE(CheckServerOnline(statusPath, clock).online);
    EXPECT_EQ(ReadServerSummary("\\\\SRV").status, "Busy");
}

// Too big to read is neither offline nor "Unknown": every reader says so,
// naming the size, and the online test gives up at once.
TEST_F(StatusTest, AbsurdlyBigFileIsAnErrorNamingItsSize) {
    // The file starts with a well-formed Offline status, so a reader that looked at its beginning
    // alone would report an offline server instead of the size.
    WriteStatus("[System]\r\nSystemStatus=Offline\r\n");
    // 268435456 bytes, which is 256 MiB, plus 4096 gives the 268439552 of the expected message.
    // The excess is too small to show in the rounded MiB figure.
    const auto size = static_cast<off_t>(platform::kMaxProfileBytes) + 4096;
    ASSERT_EQ(::truncate(localPath.c_str(), size), 0);  // sparse
    const std::string expected =
        "The status file " + statusPath +
        " is 268439552 bytes (256.0 MiB), too big to read: at most 256 MiB is read.";
    EXPECT_EQ(StatusReadError(ReadStatusSnapshot(statusPath), statusPath), expected);
    CountingClock clock;
    const OnlineCheck check = CheckServerOnline(statusPath, clock);
    EXPECT_FALSE(check.online);
    EXPECT_EQ(check.error, expected);
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ(ReadServerSummary("\\\\SRV").error, expected);

    std::filesystem::remove(localPath);
    EXPECT_EQ(StatusReadError(ReadStatusSnapshot(statusPath), statusPath), "")
        << "a missing file is the defaults, as before";
    EXPECT_EQ(CheckServerOnline(statusPath, clock).error, "");
}

// The online test skips files it has seen unchanged; one the server rewrites
// between two looks is read again.
TEST_F(StatusTest, OnlineTestSeesAServerComingUp) {
    // Replaces the file during the second wait: looks one and two find Offline, look three finds
    // Idle, hence two sleeps in all. ASSERT_EQ can be used inside SleepMs because that function
    // returns void.
    struct RewritingClock : platform::Clock {
        std::string path;
        int sleeps = 0;
        void SleepMs(int) override {
            if (++sleeps == 2) {
                ASSERT_EQ(platform::WriteFileAtomic(path, "[System]\r\nSystemStatus=Idle\r\n"), 0);
            }
        }
    } clock;
    clock.path = localPath;
    WriteStatus("[System]\r\nSystemStatus=Offline\r\n");
    EXPECT_TRUE(CheckServerOnline(statusPath, clock).online);
    EXPECT_EQ(clock.sleeps, 2);
}

// The server rewrites its file in place: a read that finds no SystemStatus
// caught it empty or cut, and is made again; one that cannot read the file is not.
TEST_F(StatusTest, ATornFileIsReadAgainBriefly) {
    const std::string whole = "[System]\r\nSystemStatus=Busy\r\n[JobList]\r\nJob0=PC7_A\r\n";
    struct Case {
        const char* name;
        const char* first;  // nullptr: no file
        // What the waits leave in the file, in turn: the first wait writes the first version, and
        // so on.
        std::vector<std::string> versions;
        std::size_t sleeps;
        // Whether the final snapshot counts as a real reading. A missing file does, and is not
        // waited for.
        bool reading;
        std::size_t listed;
    };
    // In the fourth case the first look finds a cut key, the first wait leaves "[Sys" and the
    // second the whole text, so two waits suffice. The last case never gains a SystemStatus: after
    // four waits it is no reading, yet its job is still listed.
    const Case cases[] = {
        {"whole", whole.c_str(), {}, 0, true, 1},
        {"no file", nullptr, {}, 0, true, 0},
        {"empty, then whole", "", {whole}, 1, true, 1},
        {"cut, cut again, then whole", "[System]\r\nSystemD", {"[Sys", whole}, 2, true, 1},
        {"jobs without the system section throughout",
         "[JobList]\r\nJob0=PC7_A\r\n",
         {},
         4,
         false,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(localPath);
        if (c.first) WriteStatus(c.first);
        test::SteppingClock clock = test::RewritingClock(localPath, c.versions);
        const StatusSnapshot status = ReadStatusReading(statusPath, clock);
        EXPECT_EQ(IsStatusReading(status), c.reading);
        EXPECT_EQ(clock.sleeps, std::vector<int>(c.sleeps, 100));
        EXPECT_EQ(ListJobNames(status, JobListFilter::AllJobs, "", 99).size(), c.listed);
    }

    // A folder where the file belongs cannot be read: waiting mends nothing.
    std::filesystem::remove(localPath);
    std::filesystem::create_directories(localPath);
    CountingClock clock;
    const StatusSnapshot folder = ReadStatusReading(statusPath, clock);
    EXPECT_FALSE(IsStatusReading(folder));
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ(NoReadingMessage(folder, statusPath),
              "The status file " + statusPath + " cannot be read (Is a directory).");
}

TEST_F(StatusTest, HasStatusFileOnlyForAReadableFile) {
    EXPECT_FALSE(HasStatusFile("\\\\SRV"));
    std::filesystem::create_directories(localPath);
    EXPECT_FALSE(HasStatusFile("\\\\SRV")) << "a folder of that name is no status file";
    std::filesystem::remove(localPath);
    // An empty file is enough: its presence counts here, not its content.
    WriteStatus("");
    EXPECT_TRUE(HasStatusFile("\\\\SRV"));
    EXPECT_FALSE(HasStatusFile("\\\\OTHER"));
}

TEST_F(StatusTest, BinaryGarbageGivesDefaults) {
    std::string junk;
    // 7919 is odd, so the remainders run through all 256 byte values in every 256 steps, line
    // ends, brackets and NUL included. The largest product, about 792 million, still fits in a
    // 32-bit int.
    for (int i = 0; i < 100000; ++i) junk += static_cast<char>((i * 7919) % 256);
    // The NUL and the text after it are written too (a C string would stop there).
    using namespace std::string_literals;
    WriteStatus(junk + "\0[System]\r\nSystemStatus=Idle"s + std::string(1 << 20, 'x'));
    const ServerStatus status = ReadServerStatus(statusPath);
    EXPECT_EQ(status.DriveSpace, 0);
    EXPECT_EQ(GetField(status.SystemDesc), "Unknown");
    EXPECT_TRUE(
        ListJobNames(ReadStatusSnapshot(statusPath), JobListFilter::AllJobs, "", 99).empty());
}

}  // namespace
}  // namespace varnix
