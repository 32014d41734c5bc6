#include "submit/job_claim.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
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

// Tries at a claim, each after a pause while it changes hands: about a second.
constexpr int kTries = 50;

// A share's answer for a claim being removed by its holder while it is read or
// removed here (delete-pending over SMB): it changes hands in moments.
bool ChangingHands(int error) { return error == EBUSY || error == EINVAL; }

// Names one version of a claim: another made under the same name differs in
// its process or in when it was made.
std::string Fingerprint(std::string_view content, std::time_t changed) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    const std::string text = std::string(content) + "\n" + std::to_string(changed);
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    return out;
}

ClaimFiles& ShareClaimFiles() {
    static ClaimFiles files;
    return files;
}

}  // namespace

std::string ClaimPath(const std::string& shareRoot, const std::string& jobKey) {
    return shareRoot + "." + jobKey + ".claim";
}

ClaimHolder ReadClaim(std::string_view content) {
    return {Value(content, "Computer"), Value(content, "Process"), Value(content, "Machine")};
}

std::string ClaimText(const ClaimHolder& holder) {
    return "Computer=" + holder.computer + "\r\nProcess=" + holder.process +
           "\r\nMachine=" + holder.machine + "\r\n";
}

std::string OwnerText(const ClaimHolder& holder) {
    if (holder.computer.empty()) return "an unknown submission";
    return "process " + holder.process.substr(0, holder.process.find(' ')) + " on " +
           holder.computer;
}

ClaimRule RuleFor(const ClaimHolder& found, const std::string& computer,
                  const std::string& machine) {
    if (found.computer.empty()) return ClaimRule::CutShort;
    // Computer names repeat (default host names are common); machines do not.
    const bool here =
        found.computer == computer && (found.machine.empty() || found.machine == machine);
    return here && platform::IsProcessTag(found.process) ? ClaimRule::Process : ClaimRule::Age;
}

int ClaimFiles::Create(const std::string& path, const std::string& content) {
    return platform::CreateFileExclusive(path, content);
}

int ClaimFiles::Read(const std::string& path, std::string& content, std::time_t& changed) {
    if (const int error = platform::ReadFileStart(path, kMaxClaimBytes, content)) return error;
    return platform::ModificationTime(path, changed);
}

int ClaimFiles::Remove(const std::string& path) { return platform::RemoveFile(path); }

void ClaimFiles::Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

JobClaim::JobClaim(const Placement& place, std::string computer, std::string machine,
                   ClaimFiles& files)
    : path_(ClaimPath(place.shareRoot, place.jobKey)),
      computer_(std::move(computer)),
      machine_(std::move(machine)),
      mine_(ClaimText({computer_, platform::ProcessTag(), machine_})),
      files_(files) {}

JobClaim::JobClaim(const Placement& place, std::string computer)
    : JobClaim(place, std::move(computer), platform::MachineId(), ShareClaimFiles()) {}

JobClaim::~JobClaim() {
    // One that cannot be removed is judged left behind by the next taker.
    if (held_) (void)RemoveSoon(path_);
}

// A share refuses to remove a file that another submission is reading right
// then (to see whose claim it is): that takes moments.
int JobClaim::RemoveSoon(const std::string& path) {
    int error = 0;
    for (int tries = 0; tries < kTries; ++tries) {
        error = files_.Remove(path);
        if (error == 0 || error == ENOENT || error == ETIMEDOUT) break;
        files_.Pause();
    }
    return error;
}

JobClaim::State JobClaim::Take(std::time_t now) {
    bool tookOver = false;
    owner_ = "a submission that is ending";
    error_ = EEXIST;
    for (int tries = 0; tries < kTries; ++tries) {
        int error = files_.Create(path_, mine_);
        if (error == 0) {
            held_ = true;
            error_ = 0;
            return tookOver ? State::TakenOver : State::Held;
        }
        if (error == EEXIST) {
            std::string content;
            std::time_t changed = 0;
            error = files_.Read(path_, content, changed);
            if (error == ENOENT) continue;  // given up meanwhile
            if (error == 0) {
                owner_ = OwnerText(ReadClaim(content));
                if (!Stale(content, changed, now)) return State::Busy;
                const Removal removal = RemoveLeftBehind(path_, content, changed, now, 0);
                if (removal == Removal::Contended) {
                    owner_ = "a submission taking it over from " + owner_;
                    return State::Busy;
                }
                if (removal == Removal::Removed) {
                    tookOver = true;
                    takenOverSince_ = changed;
                }
                if (removal != Removal::Failed) continue;  // made again, by this one or another
                error = error_;
            }
        }
        error_ = error;
        if (!ChangingHands(error)) return State::Failed;
        files_.Pause();
    }
    return State::Busy;
}

JobClaim::Removal JobClaim::RemoveLeftBehind(const std::string& path, const std::string& content,
                                             std::time_t changed, std::time_t now, int depth) {
    // Takers of one claim left behind meet at a lock named after that very
    // claim: one makes it, the others find it made. A claim made meanwhile
    // would have a lock of another name.
    const std::string lock = path + "." + Fingerprint(content, changed) + ".takeover";
    bool locked = false;
    for (int round = 0; round < 2 && !locked; ++round) {
        const int error = files_.Create(lock, mine_);
        locked = error == 0;
        if (locked) break;
        if (error != EEXIST) {
            error_ = error;
            return Removal::Failed;
        }
        std::string lockContent;
        std::time_t lockChanged = 0;
        const int readError = files_.Read(lock, lockContent, lockChanged);
        if (readError == ENOENT) continue;
        if (readError != 0) {
            error_ = readError;
            return Removal::Failed;
        }
        // A taker killed while it held the lock left the lock behind too.
        if (depth > 0 || !Stale(lockContent, lockChanged, now)) return Removal::Contended;
        const Removal removal = RemoveLeftBehind(lock, lockContent, lockChanged, now, depth + 1);
        if (removal == Removal::Failed) return removal;
        if (removal != Removal::Removed) return Removal::Contended;
    }
    if (!locked) return Removal::Contended;

    // Only the claim judged is removed: its holder may have given it up and
    // another made it again since.
    std::string again;
    std::time_t againChanged = 0;
    int error = files_.Read(path, again, againChanged);
    Removal result = Removal::Changed;
    if (error == 0 && again == content && againChanged == changed) {
        error = files_.Remove(path);
        if (error == 0 || error == ENOENT) result = Removal::Removed;
    }
    if (error != 0 && error != ENOENT) {
        error_ = error;
        result = Removal::Failed;
    }
    // A lock left behind is judged as a claim is, by the next taker.
    (void)RemoveSoon(lock);
    return result;
}

bool JobClaim::Stale(const std::string& content, std::time_t changed, std::time_t now) const {
    const ClaimHolder found = ReadClaim(content);
    switch (RuleFor(found, computer_, machine_)) {
        case ClaimRule::Process:
            return platform::ProcessIsGone(found.process);
        case ClaimRule::Age:
            return now - changed >= kForeignClaimSeconds;
        case ClaimRule::CutShort:
            break;
    }
    return now - changed >= kCutShortClaimSeconds;
}

int RemoveStaleRequestCopies(const std::string& shareRoot, const std::string& clientId,
                             std::time_t now, std::time_t ageSeconds) {
    std::vector<platform::FolderEntry> entries;
    if (platform::ListFolder(shareRoot, entries) != 0) return 0;
    // PlaceFileNoReplace's copies: "." + request name + ".tmp" + eight letters or digits.
    const std::string prefix = "." + clientId + "_";
    constexpr std::string_view kMark = ".jrq.tmp";
    int removed = 0;
    for (const platform::FolderEntry& entry : entries) {
        const std::string& name = entry.name;
        if (entry.folder || name.rfind(prefix, 0) != 0) continue;
        if (name.size() < prefix.size() + kMark.size() + 8) continue;
        const std::string_view tail = std::string_view(name).substr(name.size() - 8);
        if (name.compare(name.size() - 8 - kMark.size(), kMark.size(), kMark) != 0) continue;
        bool suffix = true;
        for (char c : tail) suffix = suffix && IsAlnum(c);
        if (!suffix) continue;
        std::time_t changed = 0;
        const std::string path = shareRoot + name;
        if (platform::ModificationTime(path, changed) != 0 || now - changed < ageSeconds) continue;
        if (platform::RemoveFile(path) == 0) ++removed;
    }
    return removed;
}

}  // namespace varnix
