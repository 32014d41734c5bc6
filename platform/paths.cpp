#include "platform/paths.h"

#include <cstdlib>

#include "platform/text.h"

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

std::string LocalPath(std::string_view path) { return LocalPath(path, NetworkRoot()); }

std::string LocalPath(std::string_view path, std::string_view networkRoot) {
    // A local path is already UTF-8 and comes back as it is; a path from a record
    // is in the code page, and only its characters beyond ASCII change.
    std::string text = ToUtf8(path);
    if (text.size() < 2 || text[0] != '\\' || text[1] != '\\') return text;
    std::string local(networkRoot);
    if (!local.empty() && local.back() == '/') local.pop_back();
    local += '/';
    for (char c : std::string_view(text).substr(2)) local += c == '\\' ? '/' : c;
    return local;
}

std::string ConfigFolder() {
    std::string base = Env("XDG_CONFIG_HOME");
    if (base.empty()) base = WithSlash(Env("HOME")) + ".config";
    return WithSlash(base) + "varnix/";
}

}  // namespace varnix::platform
