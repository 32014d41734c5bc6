#include <gtest/gtest.h>

#include <string>

#include "job/names.h"

namespace varnix {
namespace {

TEST(JobNames, SafeShareNames) {
    const std::pair<std::string, bool> cases[] = {
        {"Job0", true},       {"PC7", true},
        {"My Job (2)", true}, {"a.b", true},
        {".hidden", true},    {"Ünïcode", true},
        {"", false},          {".", false},
        {"..", false},        {"...", false},
        {" . ", false},       {"   ", false},
        {"job.", false},      {"job ", false},
        {"a/b", false},       {"a\\b", false},
        {"../x", false},      {"..\\x", false},
        {"/etc", false},      {"\\\\SRV", false},
        {"C:x", false},       {"a<b", false},
        {"a>b", false},       {"a\"b", false},
        {"a|b", false},       {"a?b", false},
        {"a*b", false},       {"line\nbreak", false},
        {"tab\t", false},     {std::string("nul\0x", 5), false},
        {"del\x7F", false},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(IsSafeShareName(name), safe) << name;
}

TEST(JobNames, MessageNamesTheFieldAndTheName) {
    EXPECT_EQ(UnsafeNameMessage("job name", ".."),
              "The job name \"..\" cannot be used as a file name in the share. A name must not "
              "be empty, end with a period or blank, or contain \\ / : * ? \" < > | or control "
              "characters.");
    EXPECT_EQ(
        UnsafeNameMessage("client name", "").rfind("The client name is empty, so it cannot", 0),
        0u);
    // A control character would garble the box; it is shown as '?'.
    EXPECT_NE(UnsafeNameMessage("job identifier", "a\nb").find("\"a?b\""), std::string::npos);
}

TEST(JobNames, JobNamesMessage) {
    JobDescription job = ZeroJob();
    SetField(job.ClientID, "PC7");
    SetField(job.JobID, "Job0");
    EXPECT_FALSE(UnsafeJobNamesMessage(job));

    SetField(job.JobID, "../../etc");
    EXPECT_EQ(UnsafeJobNamesMessage(job), UnsafeNameMessage("job name", "../../etc"));

    SetField(job.ClientID, "");
    EXPECT_EQ(UnsafeJobNamesMessage(job), UnsafeNameMessage("client name", ""));
}

}  // namespace
}  // namespace varnix
