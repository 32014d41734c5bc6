#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/smb.h"
#include "share/share.h"

// A server's share reached over SMB through Samba's client library, with no
// mount: chosen when the network root is "smb://", so that LocalPath() maps
// \\NAME\SHARE\rest to smb://NAME/SHARE/rest. The file services of files.h
// and the share probe come here for such a path; everything else stays local.
//
// $VARNIX_SMB_PORT names the port (445 when unset; a machine that announced
// another is reached at its own), $VARNIX_SMB_TIMEOUT the
// seconds one request may take before the share counts as not answering (30).
// Each share is first tried as a guest; where that is refused, with the user
// name and password given to SetSmbCredentials(), else with those of the
// credentials file (SmbCredentialsPath()). Safe to call from any thread.
namespace varnix::platform {

// Credentials asked of the user (the window's password dialog); they take the
// place of the file's. nullopt forgets them. Kept in memory only.
void SetSmbCredentials(std::optional<SmbCredentials> credentials);

// Credentials for the one share "NAME/SHARE" (the window's password dialog
// after an error, or the keyring's); they come before all others there.
void SetSmbShareCredentials(const std::string& share, SmbCredentials credentials);

// Asks the user for a user name and password for the share "NAME/SHARE"
// (problem: why it refused), from any thread, with the library not held;
// nullopt when none are given.
using SmbPasswordAsker = std::function<std::optional<SmbCredentials>(const std::string& share,
                                                                     const std::string& problem)>;
// Where a share refuses a guest and no credentials are at hand, the access asks
// the asker (the window's), once per share and run; share probes never ask.
void SetSmbPasswordAsker(SmbPasswordAsker asker);

// Whether the asker's question for share ("NAME/SHARE") was cancelled in this run.
bool SmbPasswordDeclined(const std::string& share);

// The seconds of $VARNIX_SMB_TIMEOUT, else 30 (at least 1).
int SmbTimeoutSeconds();

// How many files a copy into a share keeps in flight at once, each on a
// connection of its own; a big file is written by as many at once, in pieces:
// $VARNIX_SMB_PARALLEL, else 8 (1 to 64). 1 copies one piece after another.
int SmbFilesInFlight();

// The URL libsmbclient takes for a path IsSmbPath() accepts: characters it
// would read as escapes or options are escaped, and the machine carries its
// port where it announced one other than $VARNIX_SMB_PORT's.
std::string SmbUrl(std::string_view local);

// A machine that announces SMB, and the port it gives for it.
struct AnnouncedSmbMachine {
    std::string host;
    int port = 445;
};

// The machines that announce SMB on the local network (DNS-SD "_smb._tcp"
// through Avahi), looked for at most waitMs. nullopt when Avahi cannot be
// asked (no daemon).
std::optional<std::vector<AnnouncedSmbMachine>> BrowseSmbMachines(int waitMs);

// What SmbNetwork() asks instead of Avahi (tests); an empty one asks Avahi again.
using SmbBrowser = std::function<std::optional<std::vector<AnnouncedSmbMachine>>(int waitMs)>;
void SetSmbBrowser(SmbBrowser browser);

// The port machine is reached at: the one it announced, else SmbPort's.
int SmbPortOf(const std::string& machine);

class Network;
// The machines and share probe over SMB: the machines named in
// $VARNIX_SMB_SERVERS; a share answers when its folder can be looked at.
// LocalNetwork() gives it while SMB is chosen.
Network& SmbNetwork();

namespace smb {

// The share over SMB of this process, which holds what it learns of servers
// and shares (credentials, contexts, who refused a guest) for the run.
share::Share& TheShare();

// How many files CopyTree copies into a share at once: SmbFilesInFlight(),
// or 1 where the library cannot take calls from several threads at once.
int FilesAtOnce();

// Whether \\machine\share answers as a folder: 0, ENOENT when there is no
// such share, or another error number.
[[nodiscard]] int ProbeShare(const std::string& machine, const std::string& share);

}  // namespace smb

}  // namespace varnix::platform
