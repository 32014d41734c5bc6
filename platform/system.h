#pragma once

#include <optional>
#include <string>

namespace varnix::platform {

// The machine-wide value DataPath: $VARNIX_REGISTRY, else /etc/varnix/registry.ini,
// section [HKEY_LOCAL_MACHINE\Software\Corvane\Varnix], key DataPath.
// nullopt when the file or the key is missing, or the value needs more than 260 bytes.
std::optional<std::string> ReadRegistryDataPath();

// $VARNIX_COMPUTERNAME when set, else the host name up to its first dot.
// nullopt when neither can be had.
std::optional<std::string> ComputerName();

}  // namespace varnix::platform
