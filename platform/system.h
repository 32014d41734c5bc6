#pragma once

#include <optional>
#include <string>

namespace varnix::platform {

// The machine-wide value DataPath: $VARNIX_REGISTRY, else /etc/varnix/registry.ini,
// section [HKEY_LOCAL_MACHINE\Software\Corvane\Varnix], key DataPath.
// nullopt when the file or the key is missing, or the value needs more than 260 bytes.
std::optional<std::string> ReadRegistryDataPath();

// The key file ReadRegistryDataPath reads: $VARNIX_REGISTRY, else /etc/varnix/registry.ini.
std::string RegistryKeyFile();

// Where a sample label file (a bare file name) is taken from. While the key file
// exists, its DataPath alone gives the folder, as the registry value does. Without
// one, a package's own data: the first varnix/ folder of $XDG_DATA_DIRS (default
// /usr/local/share:/usr/share) that holds the file. folder ends with "/"; without
// one, where says where the file was looked for.
struct SampleFolder {
    std::optional<std::string> folder;
    std::string where;
};
SampleFolder FindSampleFolder(const std::string& fileName);

// $VARNIX_COMPUTERNAME when set, else the host name up to its first dot.
// nullopt when neither can be had.
std::optional<std::string> ComputerName();

// This process as another process of this computer can check it: its number,
// when it started and the boot it runs in ("1234 5678 BOOT-ID").
std::string ProcessTag();

// Whether text has the form of a ProcessTag(): a process number, a start time
// and a boot, nothing more.
bool IsProcessTag(const std::string& text);

// True when the process of a ProcessTag() has ended, its number now names
// another process, or the computer has started again since. False while it
// runs, and for a text that is no tag.
bool ProcessIsGone(const std::string& tag);

// What tells this machine from every other, also from one of the same name:
// /etc/machine-id (else D-Bus's copy of it). Empty when neither can be read.
std::string MachineId();

}  // namespace varnix::platform
