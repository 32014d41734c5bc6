#pragma once

#include <optional>
#include <string>

#include "platform/smb.h"

// The desktop's Secret Service (GNOME Keyring, KWallet) through libsecret: the
// SMB user names and passwords a user asks to be remembered, one entry for
// each share, never in a file of ours. Each entry has the attributes
// xdg:schema "org.varnix.SmbShare", share ("name/share" in lower case), user
// and domain; its secret is the password. Safe to call from any thread.
namespace varnix::platform {

// Whether a Secret Service answers on the session bus (asked once per run).
// False without a session bus or when the program was built without libsecret.
bool KeyringAvailable();

// The entry of share ("NAME/SHARE", any case); nullopt when there is none or
// no Secret Service.
std::optional<SmbCredentials> KeyringFind(const std::string& share);

// Keeps credentials for share, in place of any earlier entry. False when the
// Secret Service refused or there is none.
bool KeyringKeep(const std::string& share, const SmbCredentials& credentials);

// Removes the entry of share; false when none could be removed.
bool KeyringForget(const std::string& share);

}  // namespace varnix::platform
