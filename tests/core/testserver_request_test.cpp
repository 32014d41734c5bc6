#include <gtest/gtest.h>

#include <string>

#include "job/names.h"
#include "platform/text.h"
#include "temp_dir.h"
#include "testserver/request_parser.h"

namespace varnix::testserver {
namespace {

TEST(TestServerRequest, ReadsEveryLineItUsesWithEitherLineEnd) {
    const std::string lines[] = {
        "DeleteFiles=YES",
        "BurnSpeed=0",
        "DataImageType=JOLIET",
        "ClientSW=VarnixClient",
        "ClientID=PC7",
        "JobID=Job 0",
        "Importance=2",
        "Copies=3",
        "NotifyClient=Message",
        "PrintLabel=\\\\SRV\\VarnixJobsNW\\PC7_Job 0\\Print\\VarnixSample.std",
        "",
        "Data=/home/user/a b",
        "Data=/home/user/c",
    };
    for (const char* end : {"\r\n", "\n"}) {
        std::string text;
        for (const std::string& line : lines) text += line + end;
        RequestParse parse = ParseRequest(text);
        ASSERT_EQ(parse.error, "") << "line end " << (end[0] == '\r' ? "CR LF" : "LF");
        const JobRequest& request = parse.request;
        EXPECT_EQ(request.clientId, "PC7");
        EXPECT_EQ(request.jobId, "Job 0");
        EXPECT_EQ(request.importance, 2);
        EXPECT_EQ(request.copies, 3);
        EXPECT_TRUE(request.deleteFiles);
        ASSERT_EQ(request.files.size(), 3u);
        EXPECT_EQ(request.files[0].key, "PrintLabel");
        EXPECT_EQ(request.files[0].path,
                  "\\\\SRV\\VarnixJobsNW\\PC7_Job 0\\Print\\VarnixSample.std");
        EXPECT_EQ(request.files[1].path, "/home/user/a b");
        EXPECT_EQ(request.files[2].path, "/home/user/c");
    }
}

TEST(TestServerRequest, MissingLinesTakeTheirDefaults) {
    RequestParse parse = ParseRequest("BurnSpeed=0\r\nDeleteFiles=NO\r\n");
    ASSERT_EQ(parse.error, "");
    EXPECT_EQ(parse.request.clientId, "");
    EXPECT_EQ(parse.request.jobId, "");
    EXPECT_EQ(parse.request.importance, 4);
    EXPECT_EQ(parse.request.copies, 1);
    EXPECT_FALSE(parse.request.deleteFiles);
    EXPECT_TRUE(parse.request.files.empty());
}

TEST(TestServerRequest, RefusesLinesItCannotUse) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"ClientID=PC\r\nJustText\r\n", "bad line 2: no '='"},
        {"=value\r\n", "bad line 1: no key"},
        // A lone CR would split the value into lines of the status file.
        {"JobID=x\r[System]\rSystemStatus=Offline\r\n", "bad line 1: control character"},
        {std::string("JobID=a\0b\n", 10), "bad line 1: control character"},
        {"Copies=lots\n", "bad line 1: Copies must be a number from 1 to 10000"},
        {"Copies=0\n", "bad line 1: Copies must be a number from 1 to 10000"},
        {"Copies=10001\n", "bad line 1: Copies must be a number from 1 to 10000"},
        {"Copies=-1\n", "bad line 1: Copies must be a number from 1 to 10000"},
        {"Importance=10\n", "bad line 1: Importance must be a number from 0 to 9"},
        {"ClientID=A\nClientID=B\n", "bad line 2: ClientID given twice"},
        {"JobID=A\njobid=B\n", "bad line 2: JobID given twice"},
        {"Data=\n", "bad line 1: Data= without a path"},
        {"AudioFile=  \r\n", "bad line 1: AudioFile= without a path"},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseRequest(c.text).error, c.error) << c.text;
}

TEST(TestServerRequest, JobKeysThatCouldLeaveTheShareAreRefused) {
    for (const char* safe : {"PC7_Job0", "Client Name_Job 1", "PC_a..b", "PC_[1", "PC_Sys tem"})
        EXPECT_EQ(JobKeyProblem(safe), "") << safe;
    const std::string unsafe[] = {"", ".", "..", " . ", "PC_x.", "PC_x ", "a/b", "a\\b", "../x",
                                  "C:x", "a*b", "a?b", "..\\..\\etc", "a\"b", "a<b", "a>b", "a|b",
                                  "a\001b", "a\tb", "a\x7f",
                                  // Not one section of the status file, or not its own one.
                                  "PC_[1]", "a]b", "System", "joblist", "CompletedJobs", " PC_J"};
    for (const std::string& key : unsafe) {
        EXPECT_NE(JobKeyProblem(key), "") << key;
        // What a refused request is listed under must itself be harmless.
        EXPECT_EQ(JobKeyProblem(HarmlessName(key)), "") << key;
    }
    EXPECT_EQ(HarmlessName("PC\\..\\..\\x:y"), "PC_.._.._x_y");
}

TEST(TestServerRequest, MapsUncTextsBelowTheNetworkRoot) {
    EXPECT_EQ(MapRequestPath("\\\\SRV\\VarnixJobsNW\\PC_J\\Data", "/net"),
              "/net/SRV/VarnixJobsNW/PC_J/Data");
    EXPECT_EQ(MapRequestPath("\\\\SRV\\VarnixJobsNW\\x", "/net/"), "/net/SRV/VarnixJobsNW/x");
    EXPECT_EQ(MapRequestPath("/home/user/song.wav", "/net"), "/home/user/song.wav");
}

TEST(TestServerRequest, MapsCodePagePathsToTheUtf8NamesOnDisk) {
    // Requests are in the code page (0xE9 = é, 0xDF = ß, 0xFC = ü, 0x80 = €); the
    // client wrote the folders and files under their UTF-8 names.
    EXPECT_EQ(MapRequestPath("\\\\SRV\\VarnixJobsNW\\PC7_Caf\xE9\\Data\\Gr\xFC\xDF"
                             "e \x80.txt",
                             "/net"),
              "/net/SRV/VarnixJobsNW/PC7_Caf\u00E9/Data/Gr\u00FC\u00DFe \u20AC.txt");
    EXPECT_EQ(MapRequestPath("/home/user/Caf\xE9.wav", "/net"), "/home/user/Caf\u00E9.wav");

    test::TempDir root;
    test::WriteFile(root / "SRV/VarnixJobsNW/PC7_Caf\u00E9/Data/Gr\u00FC\u00DFe \u20AC.txt", "a");
    JobRequest request;
    request.files = {{"Data", "\\\\SRV\\VarnixJobsNW\\PC7_Caf\xE9\\Data"},
                     {"Data",
                      "\\\\SRV\\VarnixJobsNW\\PC7_Caf\xE9\\Data\\Gr\xFC\xDF"
                      "e \x80.txt"}};
    EXPECT_EQ(CheckRequestFiles(request, root.path()), "");
}

// One table of names, judged by the client before it writes anything and by the
// server when the request arrives: the client must refuse every name whose job
// the server would refuse, or the job folder stays in the share.
TEST(TestServerRequest, ClientAndServerJudgeNamesAlike) {
    struct Case {
        std::string name;  // in the code page, as the client's job holds it
        bool client;       // the client takes it as a client or job name
        bool alone;        // the server takes it as a whole job key
    };
    const Case cases[] = {
        {"Job0", true, true},
        {"PC7", true, true},
        {"My Job (2)", true, true},
        {"a.b", true, true},
        {".hidden", true, true},
        {"PC_[1", true, true},
        {"a=b;c", true, true},
        {"Caf\xE9", true, true},
        {"Gr\xFC\xDF"
         "e \x80",
         true, true},
        // The status file's own sections: no key the client makes is one of them.
        {"System", true, false},
        {"joblist", true, false},
        {"CompletedJobs", true, false},
        {"", false, false},
        {".", false, false},
        {"..", false, false},
        {" . ", false, false},
        {"job.", false, false},
        {"job ", false, false},
        {" job", false, false},
        {"a]b", false, false},
        {"[x]", false, false},
        {"a/b", false, false},
        {"a\\b", false, false},
        {"C:x", false, false},
        {"a*b", false, false},
        {"a?b", false, false},
        {"a\"b", false, false},
        {"a<b", false, false},
        {"a>b", false, false},
        {"a|b", false, false},
        {"a\tb", false, false},
        {"line\nbreak", false, false},
        {"del\x7F", false, false},
        // No character in the code page: the name on disk would be U+FFFD.
        {"a\x81", false, false},
    };
    auto clientTakes = [](const std::string& client, const std::string& job) {
        JobDescription description = ZeroJob();
        SetField(description.ClientID, client);
        SetField(description.JobID, job);
        return !UnsafeJobNamesMessage(description).has_value();
    };
    // The server meets the key as the request file's name on disk, made UTF-8.
    auto serverTakes = [](const std::string& key) {
        return JobKeyProblem(platform::ToUtf8(key)).empty();
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clientTakes("PC7", c.name), c.client) << c.name;
        EXPECT_EQ(clientTakes(c.name, "Job0"), c.client) << c.name;
        EXPECT_EQ(serverTakes(c.name), c.alone) << c.name;
        for (const Case& other : cases) {
            if (!c.client || !other.client) continue;
            EXPECT_TRUE(serverTakes(c.name + "_" + other.name)) << c.name << "_" << other.name;
        }
    }
}

TEST(TestServerRequest, ChecksThatEveryNamedFileExists) {
    test::TempDir root;
    test::WriteFile(root / "SRV/VarnixJobsNW/PC_J/Data/a.txt", "a");
    test::WriteFile(root / "local/label.std", "l");

    JobRequest request;
    request.files = {{"Data", "\\\\SRV\\VarnixJobsNW\\PC_J\\Data"},
                     {"PrintLabel", root / "local/label.std"}};
    EXPECT_EQ(CheckRequestFiles(request, root.path()), "");

    request.files.push_back({"AudioFile", "\\\\SRV\\VarnixJobsNW\\PC_J\\Data\\gone.wav"});
    request.files.push_back({"ImageFile", root / "local/gone.iso"});
    EXPECT_EQ(CheckRequestFiles(request, root.path()),
              "missing file AudioFile=\\\\SRV\\VarnixJobsNW\\PC_J\\Data\\gone.wav");
}

TEST(TestServerRequest, RecognisesAbortMessages) {
    EXPECT_TRUE(IsAbortMessage("Message=Abort\r\nClientID=PC1\r\n"));
    EXPECT_TRUE(IsAbortMessage("ClientID=PC1\nmessage = abort\n"));
    EXPECT_FALSE(IsAbortMessage("Message=Aborted\r\n"));
    EXPECT_FALSE(IsAbortMessage("ClientID=PC1\r\n"));
    EXPECT_FALSE(IsAbortMessage(""));
}

}  // namespace
}  // namespace varnix::testserver
