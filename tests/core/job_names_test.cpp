/*
 * Checks which client, job and server names can be used in the share and what is said about one
 * that cannot. The character rules, the message, the server name and the way back from the share
 * are tested one by one, and UnsafeJobNamesMessage then on a whole JobDescription. The texts are
 * compared word for word in places, so new wording has to be carried over here.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "job/names.h"

namespace varnix {
namespace {

TEST(JobNames, SafeShareNames) {
    // A period may begin a name but not end it, and "]" is refused while "[" passes. The name with
    // a zero byte needs its length of 5, since the literal alone would end at the zero.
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
        {"del\x7F", false},   {" job", false},
        {"a]b", false},       {"[1]", false},
        {"PC_[1", true},      {"System", true},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(IsSafeShareName(name), safe) << name;
}

TEST(JobNames, MessageNamesTheFieldAndTheName) {
    EXPECT_EQ(UnsafeNameMessage("job name", ".."),
              "The job name \"..\" cannot be used as a file name in the share. A name must not "
              "be empty, begin with a blank, end with a period or blank, or contain \\ / : * ? "
              "\" < > | ] or control characters.");
    // rfind with position 0 can match only at the very start, so 0 means that the message begins
    // with these words. An empty name gets wording of its own instead of empty quotes.
    EXPECT_EQ(
        UnsafeNameMessage("client name", "").rfind("The client name is empty, so it cannot", 0),
        0u);
    // A control character would garble the box; it is shown as '?'.
    EXPECT_NE(UnsafeNameMessage("job identifier", "a\nb").find("\"a?b\""), std::string::npos);
}

// An unquoted \\SRV reaches the program as \SRV: the same server.
TEST(JobNames, ServerFromUserText) {
    const std::string longest(29, 'S');  // \\ and 29 letters: the 31 the record holds
    // A name that is too long is refused, not cut: 30 letters and two backslashes would make 32
    // characters. Three backslashes or a share behind the server are refused as well.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"\\\\SRV", "\\\\SRV"},
        {"\\SRV", "\\\\SRV"},
        {"SRV", "\\\\SRV"},
        {longest, "\\\\" + longest},
        {longest + "S", std::nullopt},
        {"\\\\\\SRV", std::nullopt},
        {"\\\\", std::nullopt},
        {"", std::nullopt},
        {"../etc", std::nullopt},
        {"\\\\SRV\\VarnixJobsNW", std::nullopt},
    };
    for (const auto& [given, server] : cases) EXPECT_EQ(ServerFromUserText(given), server) << given;
    EXPECT_EQ(NotServerNameMessage("a\nb"),
              "\"a?b\" is not a server name (\\\\NAME, at most 31 characters)");
}

TEST(JobNames, JobNamesMessage) {
    JobDescription job = ZeroJob();
    SetField(job.ClientID, "PC7");
    SetField(job.JobID, "Job0");
    EXPECT_FALSE(UnsafeJobNamesMessage(job));

    SetField(job.JobID, "../../etc");
    EXPECT_EQ(UnsafeJobNamesMessage(job), UnsafeNameMessage("job name", "../../etc"));

    // The job name is still a bad one, yet the message is about the client name: that one is
    // looked at first, and one message is given.
    SetField(job.ClientID, "");
    EXPECT_EQ(UnsafeJobNamesMessage(job), UnsafeNameMessage("client name", ""));
}

TEST(JobNames, NamesThatWouldComeBackOtherwiseAreRefusedByName) {
    // Code page names: é (0xE9) and € (0x80) come back; 0x81 has no character,
    // and "Ã©" (0xC3 0xA9) would be read as UTF-8 é on its way to the share.
    EXPECT_TRUE(ReadsBackFromShare("Caf\xE9 \x80"));
    EXPECT_TRUE(ReadsBackFromShare("Job0"));
    EXPECT_FALSE(ReadsBackFromShare("a\x81"));
    EXPECT_FALSE(ReadsBackFromShare("Caf\xC3\xA9"));

    JobDescription job = ZeroJob();
    SetField(job.ClientID, "PC7");
    // A lone 0xE9 at the end of a text is not valid UTF-8, so it cannot be mistaken for it.
    SetField(job.JobID, "Caf\xE9");
    EXPECT_FALSE(UnsafeJobNamesMessage(job));
    // No character here is forbidden, so this refusal comes from the way back alone: two
    // characters would return as one.
    SetField(job.JobID, "Caf\xC3\xA9");
    const auto message = UnsafeJobNamesMessage(job);
    // Stops when there is no message, because the lines below dereference it.
    ASSERT_TRUE(message);
    EXPECT_EQ(message->rfind("The job name \"Caf\xC3\xA9\" cannot be used", 0), 0u) << *message;
    EXPECT_NE(message->find("Windows-1252"), std::string::npos) << *message;
}

}  // namespace
}  // namespace varnix
