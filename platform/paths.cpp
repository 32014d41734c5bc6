#include "platform/paths.h"

#include <cstdlib>

namespace varnix::platform {

namespace {
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}
}  // namespace

std::string NetworkRoot() {
    std::string root = Env("VARNIX_NETWORK_ROOT");
    return root.empty() ? "/mnt/varnix" : root;
}

std::string LocalPath(std::string_view path) {
    if (path.size() < 2 || path[0] != '\\' || path[1] != '\\') return std::string(path);
    std::string local = NetworkRoot();
    if (!local.empty() && local.back() == '/') local.pop_back();
    local += '/';
    for (char c : path.substr(2)) local += c == '\\' ? '/' : c;
    return local;
}

std::string ConfigFolder() {
    std::string base = Env("XDG_CONFIG_HOME");
    if (base.empty()) base = WithSlash(Env("HOME")) + ".config";
    return WithSlash(base) + "varnix/";
}

}  // namespace varnix::platform
