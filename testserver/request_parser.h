#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "testserver/job_queue.h"

// What the test server reads from a job request and the checks it makes
// before a job may enter the queue.
namespace varnix::testserver {

// One line that names a file the job needs: Data, AudioFile, ImageFile or PrintLabel.
struct RequestFile {
    std::string key;
    std::string path;  // as written: a UNC text or a path on this machine
};

struct JobRequest {
    std::string clientId;  // empty when the request has no ClientID line
    std::string jobId;     // empty when the request has no JobID line
    int importance = 4;    // 0 is the most urgent
    int copies = 1;
    bool deleteFiles = false;
    std::vector<RequestFile> files;
};

struct RequestParse {
    JobRequest request;
    std::string error;  // empty when the request can be used; else why not
};

// Reads the key=value lines (CR LF or LF ends). Blank lines are skipped; keys
// match without regard to case; unknown keys are allowed.
RequestParse ParseRequest(std::string_view text);

// True when the message file text holds the line "Message=Abort" (CR LF or LF
// ends; names and the value compared without regard to case).
bool IsAbortMessage(std::string_view text);

// The job a request file makes, key being the file's base name. A job with a
// problem is not queued: it is listed as failed, under a name that cannot
// reach outside the share, and its files are never touched. The server fills
// in the times and checks the files.
struct Intake {
    Job job;
    JobRequest request;
    std::string problem;
};
Intake JobFromRequest(std::string_view key, std::string_view text);

// Empty when key, a request file's base name as it is on disk (UTF-8), can be
// one folder and file name inside the share and one section of the status
// file; else why not. Refused: what the client's CheckShareName refuses (so the
// two agree), the name of one of the status file's own sections, and a name the
// code page cannot hold.
std::string JobKeyProblem(std::string_view key);

// key with every character that JobKeyProblem objects to replaced by '_', so a
// refused request can still be listed under a harmless name.
std::string HarmlessName(std::string_view key);

// A name as it is on disk (UTF-8) as the status file lists it: in the code
// page. Names JobKeyProblem accepts always convert; others come back as given.
std::string ListedName(std::string_view localName);

// Where a path of a request (in the code page) lives here, as the client maps
// it (platform::LocalPath): \\NAME\SHARE\rest becomes
// <networkRoot>/NAME/SHARE/rest; any other text is a local path; both UTF-8.
std::string MapRequestPath(std::string_view path, std::string_view networkRoot);

// Empty when every file the request names exists; else the reason, naming the
// first one that is missing.
std::string CheckRequestFiles(const JobRequest& request, std::string_view networkRoot);

// Names compared as Windows compares them, without regard to case (EqualNoCase).
bool SameName(std::string_view a, std::string_view b);

// text with control characters shown as '?', for the log and the console.
std::string Printable(std::string_view text);

}  // namespace varnix::testserver
