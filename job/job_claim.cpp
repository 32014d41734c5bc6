/*
 * Keeps two submissions from working on one job by means of a small file in the share, and clears
 * away request copies left there. Take makes the file exclusively; when one exists already, Stale
 * reads from its text who made it and decides whether it may be removed and the making tried once
 * more. held_ is set only after the file was made, so the destructor never removes a claim that
 * this object did not make.
 */
#include "job/job_claim.h"

#include <cerrno>
#include <chrono>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "job/request.h"
#include "platform/files.h"
#include "platform/system.h"

namespace varnix {

namespace {

constexpr std::size_t kMaxClaimBytes = 4096;

// The value of "key=" in a claim's CR LF lines; empty when missing.
std::string Value(std::string_view content, std::string_view key) {
    // The last line is looked at even without its LF. The '=' must follow the key directly, so
    // "Computer=PC7" gives "PC7" for "Computer" and nothing for "Comp".
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > key.size() && line.substr(0, key.size()) == key &&
            line[key.size()] == '=')
            return std::string(line.substr(key.size() + 1));
        if (end == std::string_view::npos) break;
        content.remove_prefix(end + 1);
    }
    return {};
}

bool IsAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// shareRoot must end in its separator, as the name is appended directly: job key PC7_A gives
// ".PC7_A.claim" in the root.
JobClaim::JobClaim(const Placement& place, std::string computer)
    : path_(place.shareRoot + "." + place.jobKey + ".claim"), computer_(std::move(computer)) {}

JobClaim::~JobClaim() {
    if (!held_) return;
    // A share refuses to remove a file that another submission is reading
    // right then (to see whose claim it is): that takes moments.
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Tried for about a second at most (50 times 20 ms). A claim already gone is as good as
        // removed, and a share that timed out is not asked again, so ending a submission does not
        // hang on it.
        const int error = platform::RemoveFile(path_);
        if (error == 0 || error == ENOENT || error == ETIMEDOUT) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

JobClaim::State JobClaim::Take(std::time_t now) {
    const std::string mine =
        "Computer=" + computer_ + "\r\nProcess=" + platform::ProcessTag() + "\r\n";
    bool tookOver = false;
    // A second round only after a claim left behind was removed; a third
    // would mean another submission took it over first.
    for (int round = 0; round < 2; ++round) {
        error_ = platform::CreateFileExclusive(path_, mine);
        if (error_ == 0) {
            held_ = true;
            return tookOver ? State::TakenOver : State::Held;
        }
        // Only an existing file leads on to the question of who holds it; any other error ends
        // here, with error_ telling it.
        if (error_ != EEXIST) return State::Failed;
        std::string content;
        const int readError = platform::ReadFileStart(path_, kMaxClaimBytes, content);
        if (readError == ENOENT) continue;  // given up meanwhile
        if (readError != 0) {
            error_ = readError;
            return State::Failed;
        }
        // Stale also fills owner_, so the holder is known to the caller both for Busy and, after a
        // removal, for TakenOver.
        if (!Stale(content, now)) return State::Busy;
        if (const int removeError = platform::RemoveFile(path_);
            removeError != 0 && removeError != ENOENT) {
            error_ = removeError;
            return State::Failed;
        }
        tookOver = true;
    }
    error_ = EEXIST;
    return State::Busy;
}

bool JobClaim::Stale(const std::string& content, std::time_t now) {
    const std::string computer = Value(content, "Computer");
    const std::string process = Value(content, "Process");
    const std::string pid = process.substr(0, process.find(' '));
    owner_ = computer.empty() ? "an unknown submission" : "process " + pid + " on " + computer;
    // The whole process value is asked about, not just the number before the space that owner_
    // shows. This works only on the computer that made the claim, since a process number means
    // nothing on another.
    if (!computer.empty() && computer == computer_ && !process.empty())
        return platform::ProcessIsGone(process);
    // Another computer's, or one cut short while it was written: judged by age.
    std::time_t changed = 0;
    // An age that cannot be read counts as not stale: better to report Busy than to remove a claim
    // still in use.
    if (platform::ModificationTime(path_, changed) != 0) return false;
    // Without a computer name the claim may still be being written, so it gets a minute; a named
    // one gets the full day.
    const std::time_t limit = computer.empty() ? 60 : kForeignClaimSeconds;
    return now - changed >= limit;
}

int RemoveStaleRequestCopies(const std::string& shareRoot, const std::string& clientId,
                             std::time_t now, std::time_t ageSeconds) {
    std::vector<platform::FolderEntry> entries;
    // The '_' ends the client's name, so PC7 does not match the copies of PC70.
    if (platform::ListFolder(shareRoot, entries) != 0) return 0;
    // PlaceFileNoReplace's copies: "." + request name + ".tmp" + eight letters or digits.
    const std::string prefix = "." + clientId + "_";
    constexpr std::string_view kMark = ".jrq.tmp";
    int removed = 0;
    for (const platform::FolderEntry& entry : entries) {
        const std::string& name = entry.name;
        if (entry.folder || name.rfind(prefix, 0) != 0) continue;
        // Keeps prefix, mark and suffix from overlapping and the subtractions below from wrapping.
        // ".PC7_A.jrq.tmpAb12Cd34" has 22 characters, one more than the least allowed for PC7 (5 +
        // 8 + 8).
        if (name.size() < prefix.size() + kMark.size() + 8) continue;
        const std::string_view tail = std::string_view(name).substr(name.size() - 8);
        if (name.compare(name.size() - 8 - kMark.size(), kMark.size(), kMark) != 0) continue;
        bool suffix = true;
        for (char c : tail) suffix = suffix && IsAlnum(c);
        if (!suffix) continue;
        std::time_t changed = 0;
        const std::string path = shareRoot + name;
        // A young copy may belong to a submission still running, so it stays, as does one whose
        // age cannot be read.
        if (platform::ModificationTime(path, changed) != 0 || now - changed < ageSeconds) continue;
        if (platform::RemoveFile(path) == 0) ++removed;
    }
    return removed;
}

}  // namespace varnix
