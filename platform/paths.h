#pragma once

#include <string>
#include <string_view>

namespace varnix::platform {

// Where a UNC path \\NAME\SHARE\rest lives here: <network root>/NAME/SHARE/rest.
// $VARNIX_NETWORK_ROOT, else /mnt/varnix.
std::string NetworkRoot();

// Maps a path text of the system (UNC or local) to the local file system.
// UNC texts go below NetworkRoot() with "/" separators; other texts are local
// paths. A text in the code page (from a record, a job file or the server) is
// made UTF-8 on the way (ToUtf8): well-formed UTF-8 comes back unchanged.
std::string LocalPath(std::string_view path);

// LocalPath below the given network root in place of NetworkRoot(): the test
// server serves a root of its own.
std::string LocalPath(std::string_view path, std::string_view networkRoot);

// Where a bare settings file name lands: $XDG_CONFIG_HOME/varnix/, else
// ~/.config/varnix/. Ends with "/". Not created here.
std::string ConfigFolder();

}  // namespace varnix::platform
