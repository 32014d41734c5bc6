/*
 * Drives JobQueue step by step with made-up time texts. Add sorts a job in, StartNext begins the
 * first waiting one, and FinishDisc counts one good disc, handing the job back only once its last
 * disc is done. Ended jobs, whether completed, aborted or failed, leave Current for Completed.
 */
#include <gtest/gtest.h>

#include <string>

#include "testserver/job_queue.h"

namespace varnix::testserver {
namespace {

Job MakeJob(const std::string& id, int importance, int copies) {
    Job job;
    job.id = id;
    job.importance = importance;
    job.copies = copies;
    return job;
}

TEST(TestServerQueue, UrgentJobsGoFirstButNeverDisplaceTheOneRecording) {
    JobQueue queue;
    queue.Add(MakeJob("A", 4, 2));
    ASSERT_NE(queue.StartNext("t1"), nullptr);
    queue.Add(MakeJob("B", 4, 3));
    queue.Add(MakeJob("C", 0, 1));
    queue.Add(MakeJob("D", 4, 5));

    const auto& jobs = queue.Current();
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[0].id, "A");
    // C has importance 0 and passes B and D; those two share importance 4 and keep their order of
    // arrival.
    EXPECT_EQ(jobs[1].id, "C");
    EXPECT_EQ(jobs[2].id, "B");
    EXPECT_EQ(jobs[3].id, "D");
    EXPECT_EQ(StatusText(jobs[0]), "Recording disc 1 of 2");
    EXPECT_EQ(StatusText(jobs[1]), "Queued");

    EXPECT_FALSE(queue.FinishDisc("t2"));
    // A has one of its two discs left, so C has 1 disc ahead, B has 1 + 1 = 2, and D has 1 + 1 + 3
    // = 5.
    const int jobsAhead[] = {0, 1, 2, 3}, discsAhead[] = {0, 1, 2, 5};
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        EXPECT_EQ(queue.JobsAhead(i), jobsAhead[i]) << jobs[i].id;
        EXPECT_EQ(queue.DiscsAhead(i), discsAhead[i]) << jobs[i].id;
    }

    auto done = queue.FinishDisc("t3");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->id, "A");
    EXPECT_EQ(StatusText(*done), "Completed");
    EXPECT_EQ(done->goodDiscs, 2);
    EXPECT_EQ(done->timeStarted, "t1");
    EXPECT_EQ(done->timeCompleted, "t3");
    EXPECT_EQ(JobQueue::DiscsRemaining(*done), 0);
    EXPECT_EQ(queue.Active(), nullptr);
    EXPECT_EQ(queue.StartNext("t4")->id, "C");
}

TEST(TestServerQueue, AbortEndsOnlyCurrentJobsMatchedWithoutCase) {
    JobQueue queue;
    queue.Add(MakeJob("PC1_Job1", 4, 3));
    queue.StartNext("t1");
    queue.FinishDisc("t2");
    queue.Add(MakeJob("PC1_Job2", 4, 1));

    auto aborted = queue.Abort("pc1_job1", "t3");
    ASSERT_TRUE(aborted);
    EXPECT_EQ(StatusText(*aborted), "Aborted");
    EXPECT_EQ(aborted->goodDiscs, 1);
    EXPECT_EQ(aborted->timeCompleted, "t3");
    // Two of the three discs were not recorded, but an ended job has none remaining.
    EXPECT_EQ(JobQueue::DiscsRemaining(*aborted), 0);
    EXPECT_EQ(queue.Current().size(), 1u);
    ASSERT_EQ(queue.Completed().size(), 1u);
    // The job now stands in Completed, where Abort does not look.
    EXPECT_FALSE(queue.Abort("PC1_Job1", "t4"));
    EXPECT_FALSE(queue.Abort("PC1_Nothing", "t4"));
    EXPECT_NE(queue.FindCompleted("PC1_JOB1"), nullptr);
}

TEST(TestServerQueue, CompletedListKeepsTheNewestAndOneEntryPerIdentifier) {
    // With room for three, finishing J4 pushes out J1, the oldest.
    JobQueue queue(3);
    for (const char* id : {"J1", "J2", "J3", "J4"}) {
        queue.Add(MakeJob(id, 4, 1));
        queue.StartNext("t");
        queue.FinishDisc("t");
    }
    ASSERT_EQ(queue.Completed().size(), 3u);
    EXPECT_EQ(queue.Completed()[0].id, "J4");
    EXPECT_EQ(queue.Completed()[2].id, "J2");

    // The same identifier sent again is one job again, not two sections.
    queue.Add(MakeJob("j3", 4, 1));
    // Adding j3 drops the completed J3, as identifiers match without case.
    EXPECT_EQ(queue.FindCompleted("J3"), nullptr);
    auto ended = queue.FailAll("server stopped", "t9");
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(StatusText(ended[0]), "Failed: server stopped");
    EXPECT_TRUE(queue.Current().empty());
    EXPECT_EQ(queue.Completed()[0].id, "j3");
}

}  // namespace
}  // namespace varnix::testserver
