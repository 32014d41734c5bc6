#include "platform/system.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/profile.h"

namespace varnix::platform {

std::optional<std::string> ReadRegistryDataPath() {
    const char* env = std::getenv("VARNIX_REGISTRY");
    const std::string file = env && *env ? env : "/etc/varnix/registry.ini";
    const ProfileSnapshot registry = ProfileSnapshot::Load(file);
    const std::optional<std::string_view> value =
        registry.Find("HKEY_LOCAL_MACHINE\\Software\\Corvane\\Varnix", "DataPath");
    // The registry holds at most 260 bytes with the terminator.
    if (!value || value->size() + 1 > 260) return std::nullopt;
    return std::string(*value);
}

std::optional<std::string> ComputerName() {
    if (const char* env = std::getenv("VARNIX_COMPUTERNAME"); env && *env) return std::string(env);
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !*host) return std::nullopt;
    std::string name(host);
    return name.substr(0, name.find('.'));
}

}  // namespace varnix::platform
