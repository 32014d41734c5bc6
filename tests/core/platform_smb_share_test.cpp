// Against a Samba server and a Secret Service of a test's own: each test runs
// only when tests/e2e/smb_ask.sh or smb_keyring.sh sets it up and names it, in
// a process of its own (what a run has asked stays asked).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/network.h"
#include "share/smb/keyring.h"
#include "share/smb/smb.h"

namespace varnix::platform {
namespace {

const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// The job share of the test's Samba server, which refuses guests.
constexpr const char* kShare = "smb://127.0.0.1/VarnixJobsNW";

// Looks at an entry as the file services do; 0 or the error number.
int Look(const std::string& path) {
    std::time_t changed = 0;
    return ModificationTime(path, changed);
}

struct Asked {
    std::vector<std::string> shares, problems;
};

class SmbShareAsks : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Env("VARNIX_TEST_SMB_USER")) GTEST_SKIP() << "run by tests/e2e/smb_ask.sh";
    }
    // An asker that records each question and gives answer.
    static void AskWith(Asked& asked, std::optional<SmbCredentials> answer) {
        SetSmbPasswordAsker([&asked, answer](const std::string& share, const std::string& problem) {
            asked.shares.push_back(share);
            asked.problems.push_back(problem);
            return answer;
        });
    }
};

TEST_F(SmbShareAsks, ProbeNeverAsksAndAGivenPasswordOpensTheShareAskingOnce) {
    Asked asked;
    AskWith(asked,
            SmbCredentials{Env("VARNIX_TEST_SMB_USER"), Env("VARNIX_TEST_SMB_PASSWORD"), ""});
    // The search lists the share refusing guests without asking.
    EXPECT_EQ(SmbNetwork().Probe("127.0.0.1", "VarnixJobsNW"), ProbeResult::Shared);
    EXPECT_TRUE(asked.shares.empty());

    EXPECT_EQ(Look(kShare), 0);
    ASSERT_EQ(asked.shares, std::vector<std::string>{"127.0.0.1/VarnixJobsNW"});
    EXPECT_NE(asked.problems[0].find("refused access to a guest"), std::string::npos)
        << asked.problems[0];
    std::vector<FolderEntry> entries;
    EXPECT_EQ(ListFolder(kShare, entries), 0);
    EXPECT_EQ(Look(std::string(kShare) + "/Log"), 0);
    EXPECT_EQ(asked.shares.size(), 1u) << "asked again";
}

TEST_F(SmbShareAsks, ACancelledQuestionIsNotAskedAgainInTheRun) {
    Asked asked;
    AskWith(asked, std::nullopt);
    EXPECT_EQ(Look(kShare), EACCES);
    EXPECT_EQ(asked.shares.size(), 1u);
    EXPECT_TRUE(SmbPasswordDeclined("127.0.0.1/varnixjobsnw"));
    EXPECT_EQ(SmbAccessProblemShare(), "127.0.0.1/VarnixJobsNW");
    EXPECT_EQ(Look(std::string(kShare) + "/Log"), EACCES);
    EXPECT_EQ(asked.shares.size(), 1u) << "asked again";
    EXPECT_NE(SmbAccessProblem().find("refused access to a guest"), std::string::npos);
}

TEST(Keyring, KeepsFindsReplacesAndForgetsAnEntryForEachShare) {
    const char* mode = Env("VARNIX_TEST_KEYRING");
    if (!mode) GTEST_SKIP() << "run by tests/e2e/smb_keyring.sh";
    if (std::string(mode) == "absent") {
        EXPECT_FALSE(KeyringAvailable());
        EXPECT_FALSE(KeyringKeep("SRV/VarnixJobsNW", {"jo", "pw", ""}));
        EXPECT_FALSE(KeyringFind("SRV/VarnixJobsNW"));
        return;
    }
    ASSERT_TRUE(KeyringAvailable());
    EXPECT_FALSE(KeyringFind("SRV/VarnixJobsNW"));
    ASSERT_TRUE(KeyringKeep("SRV/VarnixJobsNW", {"jo", "first secret", "OFFICE"}));
    ASSERT_TRUE(KeyringKeep("OTHER/VarnixJobsNW", {"al", "other secret", ""}));
    auto found = KeyringFind("srv/varnixjobsnw");  // names on SMB are the same in any case
    ASSERT_TRUE(found);
    EXPECT_EQ(found->user, "jo");
    EXPECT_EQ(found->password, "first secret");
    EXPECT_EQ(found->domain, "OFFICE");
    // Another user for the share replaces the entry.
    ASSERT_TRUE(KeyringKeep("SRV/VarnixJobsNW", {"kim", "second secret", ""}));
    found = KeyringFind("SRV/VarnixJobsNW");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->user, "kim");
    EXPECT_EQ(found->password, "second secret");
    EXPECT_TRUE(KeyringForget("SRV/VarnixJobsNW"));
    EXPECT_FALSE(KeyringFind("SRV/VarnixJobsNW"));
    found = KeyringFind("OTHER/VarnixJobsNW");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->password, "other secret");
}

}  // namespace
}  // namespace varnix::platform
