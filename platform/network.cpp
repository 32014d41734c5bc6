#include "platform/network.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/fd.h"
#include "platform/paths.h"
#include "platform/smb.h"
#include "platform/text.h"

namespace varnix::platform {

namespace {

int CompareNoCase(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(AsciiLower(a[i]));
        const auto y = static_cast<unsigned char>(AsciiLower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// By name without regard to case; names that differ only in case keep one order.
bool LessNoCase(const std::string& a, const std::string& b) {
    const int order = CompareNoCase(a, b);
    return order != 0 ? order < 0 : a < b;
}

// One component below the root: no separators, nothing that climbs out of it.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

std::string RootFolder() {
    std::string root = NetworkRoot();
    if (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

// Machines are the folders of the network root (each a mounted share host or a
// link to one). It keeps no state, so concurrent calls are safe.
class FolderNetwork : public Network {
  public:
    EnumResult EnumerateMachines(std::vector<std::string>& names) override {
        names.clear();
        const std::string root = RootFolder();
        std::vector<std::string> found;
        const int error = internal::EachEntry(root, [&](int dir, const dirent& item) {
            const std::string name = item.d_name;
            if (name.empty() || name.front() == '.') return;
            // Folders are taken from the listing alone: looking into an automounted
            // one would mount it, and a dead server's mount can hang a look for long.
            bool folder = item.d_type == DT_DIR;
            if (item.d_type == DT_LNK || item.d_type == DT_UNKNOWN) {
                struct stat st {};
                folder = ::fstatat(dir, item.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
            }
            if (folder) found.push_back(name);
        });
        if (error == ENOENT) return EnumResult::Ok;
        if (error != 0) return EnumResult::Error;
        std::sort(found.begin(), found.end(), LessNoCase);
        names = std::move(found);
        return EnumResult::Ok;
    }

    ProbeResult Probe(const std::string& machine, const std::string& share) override {
        if (!IsPlainName(machine) || !IsPlainName(share)) return ProbeResult::OtherError;
        struct stat st {};
        const std::string path = RootFolder() + "/" + machine + "/" + share;
        if (::stat(path.c_str(), &st) == 0)
            return S_ISDIR(st.st_mode) ? ProbeResult::Shared : ProbeResult::NoSuchShare;
        return errno == ENOENT || errno == ENOTDIR ? ProbeResult::NoSuchShare
                                                   : ProbeResult::OtherError;
    }

    std::string EnumerationProblem() override {
        const std::string root = RootFolder();
        std::string why;
        if (DIR* dir = ::opendir(root.c_str()))
            ::closedir(dir);
        else
            why = std::string(": ") + std::strerror(errno);
        return "The servers are looked for as the folders of " + root +
               " (VARNIX_NETWORK_ROOT, or NetworkRoot in the [NETWORK] section of the settings "
               "file), which cannot be read" +
               why + ".";
    }
};

std::atomic<Network*> gSmbNetwork{nullptr};

}  // namespace

void UseSmbNetwork(Network* network) { gSmbNetwork.store(network, std::memory_order_release); }

Network& LocalNetwork() {
    if (SmbChosen())
        if (Network* smb = gSmbNetwork.load(std::memory_order_acquire)) return *smb;
    static FolderNetwork network;
    return network;
}

}  // namespace varnix::platform
