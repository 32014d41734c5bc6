#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "platform/network.h"
#include "platform/paths.h"
#include "platform/smb.h"
#include "temp_dir.h"

namespace varnix::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;

TEST(SmbPaths, UncTextsBecomeUrlsOnlyWhileTheRootIsSmb) {
    {
        ScopedEnv root("VARNIX_NETWORK_ROOT", "smb://");
        EXPECT_TRUE(SmbChosen());
        const std::string local = LocalPath("\\\\127.0.0.1\\VarnixJobsNW\\Status\\QZSTATUS.TXT");
        EXPECT_EQ(local, "smb://127.0.0.1/VarnixJobsNW/Status/QZSTATUS.TXT");
        EXPECT_TRUE(IsSmbPath(local));
        EXPECT_FALSE(IsSmbPath(LocalPath("/home/user/a.txt")));
    }
    ScopedEnv root("VARNIX_NETWORK_ROOT", "/mnt/varnix");
    EXPECT_FALSE(SmbChosen());
    EXPECT_FALSE(IsSmbPath(LocalPath("\\\\SRV\\VarnixJobsNW\\x")));
}

TEST(SmbPaths, NamesTheLibraryWouldReadAsEscapesOrOptionsAreEscaped) {
    const struct {
        const char* local;
        const char* url;
    } cases[] = {
        {"smb://SRV/VarnixJobsNW/PC7_Job/Data/a b.txt",
         "smb://SRV/VarnixJobsNW/PC7_Job/Data/a b.txt"},
        {"smb://SRV/VarnixJobsNW/100%.txt", "smb://SRV/VarnixJobsNW/100%25.txt"},
        {"smb://SRV/VarnixJobsNW/why?.txt", "smb://SRV/VarnixJobsNW/why%3F.txt"},
        {"smb://SRV/VarnixJobsNW/caf\xC3\xA9.txt", "smb://SRV/VarnixJobsNW/caf\xC3\xA9.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(SmbUrl(c.local), c.url) << c.local;
}

TEST(SmbNetworkMachines, NamedByHandInOrderOnceEachElseTheListHasNoSource) {
    ScopedEnv browse("VARNIX_SMB_BROWSE_MS", "0");  // no look on the network from a test
    std::vector<std::string> names;
    {
        ScopedEnv servers("VARNIX_SMB_SERVERS", " SRV2,SRV1  SRV2\t192.0.2.7 ");
        EXPECT_EQ(SmbNetwork().EnumerateMachines(names), EnumResult::Ok);
        EXPECT_EQ(names, (std::vector<std::string>{"SRV2", "SRV1", "192.0.2.7"}));
    }
    ScopedEnv servers("VARNIX_SMB_SERVERS", "");
    EXPECT_EQ(SmbNetwork().EnumerateMachines(names), EnumResult::Error);
    EXPECT_TRUE(names.empty());
}

TEST(SmbNetworkMachines, NamesThatAreNotOneMachineAreNeverProbed) {
    for (const char* name : {"", "..", "a/b", "a\\b", "srv?x", "user@srv", "srv:139"})
        EXPECT_EQ(SmbNetwork().Probe(name, "VarnixJobsNW"), ProbeResult::OtherError) << name;
}

class SmbCredentialsFile : public ::testing::Test {
  protected:
    std::string Write(const std::string& text, mode_t mode) {
        const std::string path = dir_ / "smb-credentials";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        ::chmod(path.c_str(), mode);
        return path;
    }
    TempDir dir_;
};

TEST_F(SmbCredentialsFile, IsReadWhenOnlyItsOwnerMayReadIt) {
    for (const mode_t mode : {0600, 0400}) {
        std::string problem;
        const auto read = ReadSmbCredentialsFile(
            Write("username=jo\r\npassword= se=cret \ndomain=HOME\n# a comment\n", mode), problem);
        ASSERT_TRUE(read) << problem;
        EXPECT_EQ(read->user, "jo");
        EXPECT_EQ(read->password, " se=cret ");  // as written: blanks may belong to it
        EXPECT_EQ(read->domain, "HOME");
        EXPECT_EQ(problem, "");
    }
}

TEST_F(SmbCredentialsFile, TakesTheDomainFromTheUserName) {
    std::string problem;
    const auto read =
        ReadSmbCredentialsFile(Write("username=HOME\\jo\npassword=x\n", 0600), problem);
    ASSERT_TRUE(read) << problem;
    EXPECT_EQ(read->user, "jo");
    EXPECT_EQ(read->domain, "HOME");
}

TEST_F(SmbCredentialsFile, IsRefusedWhenOthersMayReadItAndNeverShowsThePassword) {
    for (const mode_t mode : {0640, 0604, 0644, 0660}) {
        std::string problem;
        EXPECT_FALSE(
            ReadSmbCredentialsFile(Write("username=jo\npassword=hunter2\n", mode), problem))
            << std::oct << mode;
        EXPECT_NE(problem.find("others may read it"), std::string::npos) << problem;
        EXPECT_EQ(problem.find("hunter2"), std::string::npos) << problem;
    }
}

TEST_F(SmbCredentialsFile, WithoutAUserOrMissingGivesNothing) {
    std::string problem;
    EXPECT_FALSE(ReadSmbCredentialsFile(Write("password=x\n", 0600), problem));
    EXPECT_NE(problem.find("names no user"), std::string::npos) << problem;
    EXPECT_FALSE(ReadSmbCredentialsFile(dir_ / "missing", problem));
    EXPECT_EQ(problem, "");
}

}  // namespace
}  // namespace varnix::platform
