#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/network.h"
#include "platform/smb.h"

namespace varnix::platform {

namespace {

bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0?%@:", 8)) == std::string::npos;
}

// The machines named by hand in $VARNIX_SMB_SERVERS (blanks or commas between).
std::vector<std::string> NamedMachines() {
    std::vector<std::string> names;
    const char* text = std::getenv("VARNIX_SMB_SERVERS");
    if (!text) return names;
    std::string name;
    for (const char* c = text;; ++c) {
        if (*c == '\0' || *c == ',' || *c == ' ' || *c == '\t') {
            if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
            name.clear();
            if (*c == '\0') break;
        } else {
            name += *c;
        }
    }
    return names;
}

class SmbShareNetwork : public Network {
  public:
    // The machines named by hand, then those that announce SMB. Error when
    // none are named and Avahi cannot be asked: the list has no source at all.
    EnumResult EnumerateMachines(std::vector<std::string>& names) override {
        names = NamedMachines();
        const char* wait = std::getenv("VARNIX_SMB_BROWSE_MS");
        const int waitMs = wait && *wait ? std::atoi(wait) : 2000;
        const auto announced =
            waitMs > 0 ? BrowseSmbMachines(waitMs) : std::optional<std::vector<std::string>>();
        if (!announced) return names.empty() ? EnumResult::Error : EnumResult::Ok;
        for (const std::string& name : *announced)
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        return EnumResult::Ok;
    }

    ProbeResult Probe(const std::string& machine, const std::string& share) override {
        if (!IsPlainName(machine) || !IsPlainName(share)) return ProbeResult::OtherError;
        switch (smb::ProbeShare(machine, share)) {
            case 0:
            case EACCES:  // there, but not for a guest: picking it asks for a password
            case EPERM:
                return ProbeResult::Shared;
            case ENOENT:
            case ENODEV:
            case ENOTDIR:
            case ECONNREFUSED:
            case EHOSTUNREACH:
            case ENETUNREACH:
                return ProbeResult::NoSuchShare;  // no such share, or no SMB server there
            default:
                return ProbeResult::OtherError;
        }
    }
};

}  // namespace

Network& SmbNetwork() {
    static SmbShareNetwork network;
    return network;
}

}  // namespace varnix::platform
