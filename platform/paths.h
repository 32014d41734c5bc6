#pragma once

#include <string>
#include <string_view>

namespace varnix::platform {

// Where a UNC path \\NAME\SHARE\rest lives here: <network root>/NAME/SHARE/rest.
// $VARNIX_NETWORK_ROOT, else /mnt/varnix.
std::string NetworkRoot();

// Maps a path text of the system (UNC or local) to the local file system.
// UNC texts go below NetworkRoot() with "/" separators; other texts are local
// paths and come back unchanged.
std::string LocalPath(std::string_view path);

// Where a bare settings file name lands: $XDG_CONFIG_HOME/varnix/, else
// ~/.config/varnix/. Ends with "/". Not created here.
std::string ConfigFolder();

}  // namespace varnix::platform
