#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "job/request.h"

// A job's name held in the share by one submission, so that two submissions of
// one job never mix their data and requests. The claim is a hidden file beside
// the request (".CLIENT_JOB.claim"), made exclusively, naming the computer, the
// process and the machine that holds it; the server looks only at requests and
// messages.
namespace varnix {

// ".CLIENT_JOB.claim" in the share root.
std::string ClaimPath(const std::string& shareRoot, const std::string& jobKey);

// What a claim says of its holder: its "Computer=", "Process=" and "Machine="
// lines (claims of older versions have no "Machine=").
struct ClaimHolder {
    std::string computer, process, machine;
};
ClaimHolder ReadClaim(std::string_view content);
std::string ClaimText(const ClaimHolder& holder);
// "process 1234 on PC7", for a message.
std::string OwnerText(const ClaimHolder& holder);

// How a claim found in the share is told from one left behind.
enum class ClaimRule {
    Process,   // this machine's: left behind once its process is gone
    Age,       // another machine's, or one whose process cannot be read: kForeignClaimSeconds
    CutShort,  // naming no computer (cut short while written): kCutShortClaimSeconds
};
// computer and machine are this computer's name and MachineId(). Only the
// machine that holds a claim can ask its process; a claim without
// "Machine=" is this machine's when it names this computer.
ClaimRule RuleFor(const ClaimHolder& found, const std::string& computer,
                  const std::string& machine);

// A claim whose process cannot be asked counts as left behind only after this
// long: no copy of one job takes a day.
inline constexpr std::time_t kForeignClaimSeconds = std::time_t{24} * 60 * 60;
// A claim is written in moments after it is made.
inline constexpr std::time_t kCutShortClaimSeconds = 60;

// The share's file services a claim uses; tests put their own in between to
// interleave takers or to play a share's answers.
class ClaimFiles {
  public:
    virtual ~ClaimFiles() = default;
    [[nodiscard]] virtual int Create(const std::string& path, const std::string& content);
    // The start of the file and when it was last changed.
    [[nodiscard]] virtual int Read(const std::string& path, std::string& content,
                                   std::time_t& changed);
    [[nodiscard]] virtual int Remove(const std::string& path);
    // Between two tries while a claim changes hands.
    virtual void Pause();
};

class JobClaim {
  public:
    enum class State {
        Held,       // made by this submission
        TakenOver,  // a claim left by a submission that ended without finishing was replaced
        Busy,       // another submission holds it
        Failed,     // it could not be made; error() tells why
    };

    // machine: this machine's MachineId(); files: where tests step in.
    JobClaim(const Placement& place, std::string computer, std::string machine, ClaimFiles& files);
    JobClaim(const Placement& place, std::string computer);
    ~JobClaim();  // gives the claim up when it is held
    JobClaim(const JobClaim&) = delete;
    JobClaim& operator=(const JobClaim&) = delete;

    // now is this computer's time, for the age of a claim whose process cannot be asked.
    State Take(std::time_t now = std::time(nullptr));

    const std::string& path() const { return path_; }
    // Who holds (Busy) or held (TakenOver) the claim: "process 1234 on PC7".
    const std::string& owner() const { return owner_; }
    // When the claim taken over was made (TakenOver).
    std::time_t takenOverSince() const { return takenOverSince_; }
    int error() const { return error_; }

  private:
    enum class Removal { Removed, Changed, Contended, Failed };
    bool Stale(const std::string& content, std::time_t changed, std::time_t now) const;
    Removal RemoveLeftBehind(const std::string& path, const std::string& content,
                             std::time_t changed, std::time_t now, int depth);
    [[nodiscard]] int RemoveSoon(const std::string& path);

    std::string path_, computer_, machine_, mine_, owner_;
    ClaimFiles& files_;
    std::time_t takenOverSince_ = 0;
    int error_ = 0;
    bool held_ = false;
};

// Removes the hidden request copies that a killed submission of this computer
// (clientId) left in the share root, once they are older than ageSeconds; a
// request is copied in moments. Others' are left alone. How many were removed.
int RemoveStaleRequestCopies(const std::string& shareRoot, const std::string& clientId,
                             std::time_t now = std::time(nullptr), std::time_t ageSeconds = 600);

}  // namespace varnix
