// Job files from anywhere, sent: every job a submission lets through gets a
// request that the server's reader takes, and it reads back the job's own
// names, counts and files, one line each.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/job_input.h"
#include "job/names.h"
#include "job/request.h"
#include "platform/files.h"
#include "testserver/request_parser.h"

namespace {

using namespace varnix;
using testserver::RequestFile;

// What a submission refuses before any request is written.
bool Refused(const JobDescription& job, const Files& files) {
    if (UnsafeJobPlaceMessage(job, "")) return true;
    for (const std::string& value : {GetField(job.ImageFile), GetField(job.PrintLabel),
                                     GetField(job.MergeFile), GetField(job.Options.VolumeName)})
        if (platform::HoldsControlCharacter(value)) return true;
    for (const std::string& entry : files)
        if (platform::HoldsControlCharacter(entry)) return true;
    if (job.PrintEnabled && !job.UseLabelText && GetField(job.PrintLabel).empty()) return true;
    // The server reads values without their blanks.
    const auto blank = [](const std::string& text) {
        return text.find_first_not_of(" \t") == std::string::npos;
    };
    if (job.JobType == Image && blank(GetField(job.ImageFile))) return true;
    if (job.JobType == Data || job.JobType == Audio)
        for (const std::string& entry : files)
            if (blank(entry)) return true;
    return false;
}

// The files the request should name, in order: where the server finds each.
std::vector<RequestFile> Expected(const JobDescription& job, const Files& files, bool onServer) {
    const std::string jobFolder = GetField(job.Server) + GetField(job.ShareFolder) +
                                  GetField(job.ClientID) + "_" + GetField(job.JobID) + "\\";
    const auto copied = [&](const std::string& folder, const std::string& path) {
        return jobFolder + folder + "\\" + GetFileNamePart(path);
    };
    std::vector<RequestFile> out;
    if (job.PrintEnabled) {
        const std::string label = GetField(job.PrintLabel);
        out.push_back({"PrintLabel", job.UseLabelText ? jobFolder + "Print\\VarnixSample.std"
                                     : onServer       ? label
                                                      : copied("Print", label)});
    }
    switch (job.JobType) {
        case Data:
            if (onServer && files.size() <= 99)
                for (const std::string& entry : files) out.push_back({"Data", entry});
            else
                out.push_back({"Data", jobFolder + "Data"});
            break;
        case Audio:
            for (const std::string& entry : files)
                out.push_back({"AudioFile", onServer ? entry : copied("Data", entry)});
            break;
        case Image: {
            const std::string image = GetField(job.ImageFile);
            out.push_back({"ImageFile", onServer ? image : copied("Data", image)});
            break;
        }
        default:
            break;
    }
    return out;
}

}  // namespace

// Input: one byte (its low bit: sent on the server's own computer), then a job file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool onServer = data[0] & 1;
    JobDescription job = fuzz::Holder();
    Files files;
    if (!fuzz::ReadJobBytes(data + 1, size - 1, job, files) || Refused(job, files)) return 0;

    const std::string text = RequestText(job, files, onServer);
    // Whole lines only, each one key=value: nothing a value holds starts another.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        FUZZ_CHECK(end != std::string::npos);
        const std::string_view line(text.data() + at, end - at);
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos);
        FUZZ_CHECK(line.find('=') != std::string_view::npos);
        at = end + 2;
    }

    const testserver::RequestParse parse = testserver::ParseRequest(text);
    if (!parse.error.empty()) {
        std::fprintf(stderr, "refused: %s\n", parse.error.c_str());
        FUZZ_CHECK(parse.error.empty());
    }
    const testserver::JobRequest& read = parse.request;
    FUZZ_CHECK(read.clientId == GetField(job.ClientID));
    FUZZ_CHECK(read.jobId == GetField(job.JobID));
    FUZZ_CHECK(read.importance == job.Importance);
    FUZZ_CHECK(read.copies == job.Copies);
    FUZZ_CHECK(read.deleteFiles == (job.Options.DeleteFolder != 0));

    const std::vector<RequestFile> expected = Expected(job, files, onServer);
    FUZZ_CHECK(read.files.size() == expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        FUZZ_CHECK(read.files[i].key == expected[i].key);
        FUZZ_CHECK(read.files[i].path == expected[i].path);
    }
    return 0;
}
