// Why a share over SMB refused an access, against a Samba server of the test's
// own: runs only when tests/e2e/smb_share.sh sets it up
// ($VARNIX_TEST_SMB_SHARE_FOLDER, the local folder behind \\127.0.0.1\VarnixJobsNW;
// \\127.0.0.1\VarnixPrivate refuses guests, and no credentials are at hand).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/files.h"
#include "platform/smb.h"

namespace varnix::platform {
namespace {

const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

class SmbRefusal : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* folder = Env("VARNIX_TEST_SMB_SHARE_FOLDER");
        if (!folder) GTEST_SKIP() << "run by tests/e2e/smb_share.sh";
        std::ofstream(std::string(folder) + "/open.txt") << "open";
    }
};

// The reason stays with the access that was refused, whatever another thread
// reads meanwhile (a parallel copy, the status window's refresh).
TEST_F(SmbRefusal, TheReasonIsNotErasedByAnotherThreadsGoodRead) {
    std::string content;
    ASSERT_EQ(ReadWholeFile("smb://127.0.0.1/VarnixPrivate/any.txt", content), EACCES);
    int other = -1;
    std::thread([&] {
        std::string read;
        other = ReadWholeFile("smb://127.0.0.1/VarnixJobsNW/open.txt", read);
    }).join();
    ASSERT_EQ(other, 0);
    const std::string problem = SmbAccessProblem();
    EXPECT_NE(problem.find("\\\\127.0.0.1\\VarnixPrivate refused access to a guest"),
              std::string::npos)
        << problem;
    EXPECT_TRUE(SmbAccessProblemAsksPassword());
    EXPECT_EQ(SmbAccessProblemShare(), "127.0.0.1/VarnixPrivate");
}

}  // namespace
}  // namespace varnix::platform
