/*
 * Turns the text of a job request into a Job for the queue and decides whether it can be accepted.
 * JobFromRequest joins two checks, ParseRequest for the "key=value" lines and JobKeyProblem for
 * the name, and records one problem at most. A refused request still yields a Job that can be
 * listed, under a name repaired by HarmlessName. IsAbortMessage reads the same line format more
 * leniently, and CheckRequestFiles is a separate step that looks at the disk.
 */
#include "testserver/request_parser.h"

#include <filesystem>
#include <system_error>

#include "job/names.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace varnix::testserver {

namespace {

// The cast matters where char is signed: bytes from 0x80 up, as in accented letters, would be
// negative and count as below 0x20.
bool IsControl(char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Decimal digits only, within [low, high]; false otherwise.
bool ParseNumber(std::string_view text, int low, int high, int& out) {
    text = Trim(text);
    // Nine digits reach at most 999999999, which fits an int, so the loop below cannot overflow.
    // Leading zeros count towards the nine.
    if (text.empty() || text.size() > 9) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return false;
    out = value;
    return true;
}

constexpr const char* kFileKeys[] = {"Data", "AudioFile", "ImageFile", "PrintLabel"};

}  // namespace

// Text with no form in the code page is returned unchanged, so callers get something to list
// either way.
std::string ListedName(std::string_view localName) {
    return platform::ToCodePage(localName).value_or(std::string(localName));
}

// Used both for request keys and for job identifiers in JobQueue, so a change here alters which
// jobs count as the same.
bool SameName(std::string_view a, std::string_view b) { return platform::EqualNoCase(a, b); }

// Replaces byte for byte, so the length stays the same; tabs and line breaks become '?' too.
std::string Printable(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (IsControl(c)) c = '?';
    return out;
}

RequestParse ParseRequest(std::string_view text) {
    RequestParse result;
    JobRequest& request = result.request;
    bool haveClient = false, haveJob = false, haveCopies = false, haveImportance = false;
    int lineNumber = 0;
    // Returns a copy of the result with the fields read so far, which lets JobFromRequest list a
    // refused job with the client it had already named.
    auto fail = [&](const std::string& why) {
        result.error = "bad line " + std::to_string(lineNumber) + ": " + why;
        return result;
    };

    while (!text.empty()) {
        ++lineNumber;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline makes find return npos; the rest of the text is then
        // consumed, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Has to come before the control character check, which would otherwise refuse every line
        // ending in CR LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (Trim(line).empty()) continue;

        // A stray CR or NUL inside a value would reach the status file and split its lines.
        for (char c : line)
            if (IsControl(c) && c != '\t') return fail("control character");
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return fail("no '='");
        std::string_view key = Trim(line.substr(0, equals));
        // Kept untrimmed, and split at the first '=', so identifiers and paths may contain blanks
        // and further '=' signs. Numbers and YES are trimmed where they are read.
        std::string_view value = line.substr(equals + 1);
        if (key.empty()) return fail("no key");

        if (SameName(key, "ClientID")) {
            if (haveClient) return fail("ClientID given twice");
            haveClient = true;
            request.clientId = std::string(value);
        } else if (SameName(key, "JobID")) {
            if (haveJob) return fail("JobID given twice");
            haveJob = true;
            request.jobId = std::string(value);
        } else if (SameName(key, "Copies")) {
            if (haveCopies) return fail("Copies given twice");
            haveCopies = true;
            if (!ParseNumber(value, 1, 10000, request.copies))
                return fail("Copies must be a number from 1 to 10000");
        } else if (SameName(key, "Importance")) {
            if (haveImportance) return fail("Importance given twice");
            haveImportance = true;
            if (!ParseNumber(value, 0, 9, request.importance))
                return fail("Importance must be a number from 0 to 9");
        } else if (SameName(key, "DeleteFiles")) {
            // Anything but YES, in any case, means no. Unlike the keys above, this one may be
            // repeated, and the last line wins.
            request.deleteFiles = SameName(Trim(value), "YES");
        } else {
            // File keys may repeat and keep their order. The table's spelling is stored, so
            // "data=x" is recorded under "Data". A key that matches nothing here is ignored
            // without an error.
            for (const char* fileKey : kFileKeys) {
                if (!SameName(key, fileKey)) continue;
                if (Trim(value).empty()) return fail(std::string(fileKey) + "= without a path");
                request.files.push_back({fileKey, std::string(value)});
            }
        }
    }
    return result;
}

Intake JobFromRequest(std::string_view key, std::string_view text) {
    Intake intake;
    RequestParse parse = ParseRequest(text);
    intake.request = std::move(parse.request);
    const JobRequest& request = intake.request;
    Job& job = intake.job;
    job.id = std::string(key);
    job.clientId = request.clientId.empty() ? "Unknown" : request.clientId;
    job.importance = request.importance;
    job.copies = request.copies;
    job.deleteFiles = request.deleteFiles;

    // A bad name takes precedence over a bad line, as only one problem is reported. Either one
    // clears the job's deleteFiles, so a refused job does not ask for its files to be deleted.
    intake.problem = JobKeyProblem(key);
    if (!intake.problem.empty()) {
        job.id = HarmlessName(key);
        job.deleteFiles = false;
    } else if (!parse.error.empty()) {
        intake.problem = parse.error;
        job.deleteFiles = false;
    }
    // The identifier is a text of the status file, so in the code page.
    job.jobId = request.jobId.empty() ? ListedName(job.id) : request.jobId;
    return intake;
}

// One matching line anywhere is enough. Lines without '=' are skipped here, whereas ParseRequest
// rejects them.
bool IsAbortMessage(std::string_view text) {
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        if (SameName(Trim(line.substr(0, equals)), "Message") &&
            SameName(Trim(line.substr(equals + 1)), "Abort"))
            return true;
    }
    return false;
}

std::string JobKeyProblem(std::string_view key) {
    // The client judges its names by the same rules, so what it sends is taken.
    const ShareNameCheck check = CheckShareName(key);
    switch (check.broken) {
        case ShareNameRule::Met:
            break;
        case ShareNameRule::Empty:
            return "empty job name";
        case ShareNameRule::DotsAndBlanksOnly:
            return "job name made of dots and blanks only";
        case ShareNameRule::EndsWithDotOrBlank:
            return "job name ends with a dot or blank";
        case ShareNameRule::BeginsWithBlank:
            return "job name begins with a blank";
        case ShareNameRule::ControlCharacter:
            return "control character in job name";
        case ShareNameRule::ForbiddenCharacter:
            return std::string("character '") + check.character + "' in job name";
    }
    // The remaining checks concern the status file: a job name must not clash with one of its
    // section names and must be expressible in its code page.
    if (IsStatusSectionName(key)) return "job name taken by the status file";
    // The status file lists the job in the code page.
    if (!platform::ToCodePage(key)) return "job name outside the code page (Windows-1252)";
    return "";
}

// Repairs a name that JobKeyProblem refused, changing as little as it can. Of several trailing
// dots or blanks only the last is replaced, since the name then ends in '_'; leading blanks are
// all replaced.
std::string HarmlessName(std::string_view key) {
    std::string out(key);
    for (char& c : out)
        if (IsForbiddenInShareName(c)) c = '_';
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.back() = '_';
    for (char& c : out) {
        if (c != ' ') break;
        c = '_';
    }
    if (out.find_first_not_of(". ") == std::string::npos) out.assign(out.size(), '_');
    // An empty name becomes "_", and a status section name gets a suffix so that the two stay
    // distinct.
    if (out.empty() || IsStatusSectionName(out)) out += '_';
    // Applies only when the name as a whole cannot be converted. Every non-ASCII byte is then
    // replaced, so a two-byte UTF-8 letter becomes two underscores.
    if (!platform::ToCodePage(out))
        for (char& c : out)
            if (static_cast<unsigned char>(c) >= 0x80) c = '_';
    return out;
}

std::string MapRequestPath(std::string_view path, std::string_view networkRoot) {
    return platform::LocalPath(path, networkRoot);
}

// Stops at the first file not found, and names it by the path in the request rather than the
// mapped one. Passing an error_code makes a failed lookup count as missing instead of throwing.
std::string CheckRequestFiles(const JobRequest& request, std::string_view networkRoot) {
    for (const RequestFile& file : request.files) {
        std::error_code error;
        if (!std::filesystem::exists(MapRequestPath(file.path, networkRoot), error))
            return "missing file " + file.key + "=" + file.path;
    }
    return "";
}

}  // namespace varnix::testserver
