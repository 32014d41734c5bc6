#pragma once

#include <libsmbclient.h>

#include <cerrno>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "share/share.h"
#include "share/smb/smb.h"

// The library's state shared by the SMB file services and the share probe.
// A context of the library is used by one thread at a time: each user of the
// library leases a slot of contexts of its own (a copy holds one per file in
// flight), so that several files travel at once and a status read never waits
// for a copy. Where the library cannot be made safe for threads, CallLock()
// still lets only one call run at a time.
namespace varnix::platform::smb::internal {

struct Slot;

// A slot of contexts for this thread alone while the lease lives: a free one,
// else a new one.
class Lease {
  public:
    Lease();
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    // A context the share of url is reached with: a guest's, or once a guest
    // was refused there and credentials are at hand, the user's. nullptr
    // (errno set) when the library cannot start.
    SMBCCTX* ContextFor(const std::string& url, bool asUser);

  private:
    Slot* slot_;
};

// Held around each call into the library with a leased context: holds
// nothing where leases may call at once, else one lock for all calls.
std::unique_lock<std::mutex> CallLock();

// Whether leases on several threads may call into the library at once.
bool CallsRunAtOnce();

// Whether the share of url is known to refuse guests.
bool NeedsUser(const std::string& url);

// After an access was refused on the share of url as a guest: whether
// credentials are at hand to try again as the user (the share is then taken
// as one for the user). Records why otherwise. writeRefused: the share let the
// guest in and refused only a write.
bool TryUser(const std::string& url, bool writeRefused);

// The question for the share of url when SetSmbPasswordAsker() gave one and
// the share has not been asked for in this run; empty otherwise. The question
// must be asked with no CallLock() held.
std::function<std::optional<SmbCredentials>()> TakeQuestion(const std::string& url);

// Keeps the answer to the question for the share of url.
void KeepShareCredentials(const std::string& url, SmbCredentials credentials);

// Forgets why an earlier access of this thread was refused.
void AccessGranted();

// Why the access this thread made was refused, taken for its result.
share::Refusal TakeRefusal();

// Records that the share of url refused the user's credentials, or with
// writeRefused, that it let the user in and refused a write.
void UserRefused(const std::string& url, bool writeRefused);

// Records that the share of url is read-only for everyone.
void WriteRefused(const std::string& url);

// smb://NAME/SHARE of url.
std::string ShareUrl(const std::string& url);

// A server that let a request run out of time is not asked again until its
// time-out has passed once more, so that cleaning up after it costs no
// second wait for each entry. ETIMEDOUT while that lasts, else 0.
[[nodiscard]] int Unanswered(const std::string& url);
void MarkUnanswered(const std::string& url);

// The port of $VARNIX_SMB_PORT, else 445.
int SmbPort();

// A reach check's answer for a machine that speaks only SMB1, which the
// library does not speak.
inline constexpr int kOnlySmb1 = EPROTONOSUPPORT;

// Records, for the message of the access that failed, that machine speaks only SMB1.
void OnlySmb1(const std::string& machine);

// After an access to url failed with error: whether it failed because the
// server speaks only SMB1 (then recorded as OnlySmb1 does). Asks the server
// only for errors of a connection broken off.
bool SpeaksOnlySmb1(const std::string& url, int error);

// Whether a machine answers at the SMB port, asked without the library and
// without a lease: a connect and a NEGOTIATE that give up after kReachWaitMs
// (or the time-out, when shorter), so that a silent machine never holds the
// library while the share probes of live ones wait. StartReachChecks() asks
// each machine on a thread of its own; AwaitReach() waits for the answer for
// one (asking now when no answer is running or a few seconds old): 0 when
// something answered, else the error number.
inline constexpr int kReachWaitMs = 1500;
void StartReachChecks(const std::vector<std::string>& machines);
[[nodiscard]] int AwaitReach(const std::string& machine);

}  // namespace varnix::platform::smb::internal
