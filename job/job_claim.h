#pragma once

#include <ctime>
#include <string>

#include "job/request.h"

// A job's name held in the share by one submission, so that two submissions of
// one job never mix their data and requests. The claim is a hidden file beside
// the request (".CLIENT_JOB.claim"), made exclusively, naming the computer and
// the process that holds it; the server looks only at requests and messages.
namespace varnix {

class JobClaim {
  public:
    enum class State {
        Held,       // made by this submission
        TakenOver,  // a claim left by a submission that ended without finishing was replaced
        Busy,       // another submission holds it
        Failed,     // it could not be made; error() tells why
    };

    JobClaim(const Placement& place, std::string computer);
    ~JobClaim();  // gives the claim up when it is held
    JobClaim(const JobClaim&) = delete;
    JobClaim& operator=(const JobClaim&) = delete;

    // now is this computer's time, for the age of a claim from another computer.
    State Take(std::time_t now = std::time(nullptr));

    const std::string& path() const { return path_; }
    // Who holds (Busy) or held (TakenOver) the claim: "process 1234 on PC7".
    const std::string& owner() const { return owner_; }
    int error() const { return error_; }

  private:
    bool Stale(const std::string& content, std::time_t now);

    std::string path_, computer_, owner_;
    int error_ = 0;
    bool held_ = false;
};

// A claim of another computer, whose process cannot be asked, counts as left
// behind only after this long: no copy of one job takes a day.
inline constexpr std::time_t kForeignClaimSeconds = 24 * 60 * 60;

// Removes the hidden request copies that a killed submission of this computer
// (clientId) left in the share root, once they are older than ageSeconds; a
// request is copied in moments. Others' are left alone. How many were removed.
int RemoveStaleRequestCopies(const std::string& shareRoot, const std::string& clientId,
                             std::time_t now = std::time(nullptr), std::time_t ageSeconds = 600);

}  // namespace varnix
