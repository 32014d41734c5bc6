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
    EXPECT_FALSE(line.server.echo);

    CommandLine defaults;
    ASSERT_EQ(ParseCommandLine({"--name", "SRV"}, defaults), "");
    EXPECT_EQ(defaults.pollMs, 200);
    EXPECT_FALSE(defaults.once);
    EXPECT_TRUE(defaults.server.echo);
    EXPECT_FALSE(defaults.server.driveSpaceMb);
}

TEST(TestServerCommandLine, RefusesWhatItCannotUse) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--root", "/net"},
        {"--name"},
        {"--name", "SRV", "--disc-seconds", "-1"},
        {"--name", "SRV", "--disc-seconds", "nan"},
        {"--name", "SRV", "--disc-seconds", "1s"},
        {"--name", "SRV", "--poll-ms", "0"},
        {"--name", "SRV", "--drive-space", "lots"},
        {"--name", "SRV", "--once=yes"},
        {"--name", "SRV", "--port", "80"},
    };
    for (const auto& args : bad) {
        CommandLine line;
        std::string joined;
        for (const auto& arg : args) joined += arg + " ";
        EXPECT_NE(ParseCommandLine(args, line), "") << joined;
    }
}

}  // namespace
}  // namespace varnix::testserver
