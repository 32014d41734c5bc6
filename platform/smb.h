#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/secret.h"

// What the core knows of shares reached over SMB without the client library
// (share/smb): which paths lie on one, the credentials file, and why this
// thread's last access to one was refused.
namespace varnix::platform {

struct SmbCredentials {
    std::string user;
    Secret password;
    std::string domain;
};

// True for a path LocalPath() made of a UNC text while the network root is "smb://".
bool IsSmbPath(std::string_view local);

// Whether the network root chooses SMB.
bool SmbChosen();

// ~/.config/varnix/smb-credentials (in ConfigFolder()).
std::string SmbCredentialsPath();

// Reads a credentials file of "username=", "password=" and optional "domain="
// lines. Refused unless it belongs to this user and no one else may read or
// write it (mode 0600 or 0400). nullopt with problem telling why (never the
// password) when it cannot be used; nullopt and an empty problem when it is missing.
std::optional<SmbCredentials> ReadSmbCredentialsFile(const std::string& path, std::string& problem);

// The lines of a credentials file (path: its name for problem), as
// ReadSmbCredentialsFile takes them once the file may be used.
std::optional<SmbCredentials> ParseSmbCredentials(std::string_view content, const std::string& path,
                                                  std::string& problem);

// Whether a user name and password may overcome the last access of this
// thread that a share refused (not so for a server that speaks only SMB1).
bool SmbAccessProblemAsksPassword();

// "NAME/SHARE" of the share of the last refused access, as written; empty
// when SmbAccessProblem() is.
std::string SmbAccessProblemShare();

// Why the last refused access of this thread was refused, for a message: the credentials
// file that was refused, or the share that refused the user name and password.
// Empty when there is nothing to add. Never holds a password.
std::string SmbAccessProblem();

}  // namespace varnix::platform
