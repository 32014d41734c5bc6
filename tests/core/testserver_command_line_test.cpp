/*
 * Checks how ParseCommandLine fills a CommandLine from an argument list. An empty result means
 * success; any other result is the exact text of the refusal. Options are given with the value
 * after a space and after an equals sign, then left out to show the defaults. A fresh CommandLine
 * goes into each call, so no setting carries over from one parse to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testserver/command_line.h"

namespace varnix::testserver {
namespace {

TEST(TestServerCommandLine, ReadsEveryOptionInBothForms) {
    CommandLine line;
    ASSERT_EQ(ParseCommandLine(
                  {"--name", "SRV", "--root=/net", "--disc-seconds", "0.05", "--poll-ms=10",
                   "--description", "Lab server", "--drive-space", "5000", "--once", "--quiet"},
                  line),
              "");
    EXPECT_EQ(line.server.name, "SRV");
    EXPECT_EQ(line.server.root, "/net");
    EXPECT_DOUBLE_EQ(line.server.discSeconds, 0.05);
    EXPECT_EQ(line.pollMs, 10);
    EXPECT_EQ(line.server.description, "Lab server");
    EXPECT_EQ(line.server.driveSpaceMb, 5000);
    EXPECT_TRUE(line.once);
    // --quiet shows up only as echo turned off; the second parse, without it, finds echo on.
    EXPECT_FALSE(line.server.echo);

    CommandLine defaults;
    ASSERT_EQ(ParseCommandLine({"--name", "SRV"}, defaults), "");
    EXPECT_EQ(defaults.pollMs, 200);
    EXPECT_FALSE(defaults.once);
    EXPECT_TRUE(defaults.server.echo);
    EXPECT_FALSE(defaults.server.driveSpaceMb);
}

// Each refusal names what is wrong: an unknown option is never taken for one
// missing its value.
TEST(TestServerCommandLine, RefusesWhatItCannotUse) {
    // Among the bad numbers, nan is the awkward one: it is neither below 0 nor above 86400, so a
    // range check has to be written to catch it. The value 1s begins with a good number and must
    // still fail for the text after it.
    const std::pair<std::vector<std::string>, std::string> bad[] = {
        {{}, "--name is required"},
        {{"--root", "/net"}, "--name is required"},
        {{"--name"}, "--name needs a value"},
        {{"--name", "SRV", "--disc-seconds", "-1"},
         "--disc-seconds needs a number of seconds from 0 to 86400"},
        {{"--name", "SRV", "--disc-seconds", "nan"},
         "--disc-seconds needs a number of seconds from 0 to 86400"},
        {{"--name", "SRV", "--disc-seconds", "1s"},
         "--disc-seconds needs a number of seconds from 0 to 86400"},
        {{"--name", "SRV", "--poll-ms", "0"},
         "--poll-ms needs a number of milliseconds from 1 to 60000"},
        {{"--name", "SRV", "--drive-space", "lots"},
         "--drive-space needs a whole number of megabytes"},
        {{"--name", "SRV", "--once=yes"}, "--once takes no value"},
        {{"--name", "SRV", "--port", "80"}, "unknown option --port"},
        {{"--name", "SRV", "--port"}, "unknown option --port"},
        {{"--name", "SRV", "--port=80"}, "unknown option --port"},
        {{"SRV"}, "unexpected SRV"},
    };
    for (const auto& [args, message] : bad) {
        CommandLine line;
        std::string joined;
        for (const auto& arg : args) joined += arg + " ";
        EXPECT_EQ(ParseCommandLine(args, line), message) << joined;
    }
}

// An empty argument list is refused for its missing --name, so these two options have to lift that
// demand.
TEST(TestServerCommandLine, HelpAndVersionNeedNoName) {
    CommandLine help, version;
    EXPECT_EQ(ParseCommandLine({"--help"}, help), "");
    EXPECT_TRUE(help.help);
    EXPECT_EQ(ParseCommandLine({"--version"}, version), "");
    EXPECT_TRUE(version.version);
}

}  // namespace
}  // namespace varnix::testserver
