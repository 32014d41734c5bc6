#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include "platform/network.h"
#include "platform/text.h"
#include "share/smb/smb.h"
#include "share/smb/smb_context.h"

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

// The ports machines announced, by folded name.
struct Ports {
    std::mutex mutex;
    std::map<std::string, int> byMachine;
    SmbBrowser browser;
};

Ports& ThePorts() {
    static Ports ports;
    return ports;
}

std::optional<std::vector<AnnouncedSmbMachine>> Browse(int waitMs) {
    SmbBrowser browser;
    {
        Ports& ports = ThePorts();
        std::lock_guard lock(ports.mutex);
        browser = ports.browser;
    }
    return browser ? browser(waitMs) : BrowseSmbMachines(waitMs);
}

int BrowseWaitMs() {
    const char* wait = std::getenv("VARNIX_SMB_BROWSE_MS");
    return wait && *wait ? std::atoi(wait) : 2000;
}

class SmbShareNetwork : public Network {
  public:
    // The machines named by hand, then those that announce SMB. Error when
    // none are named and Avahi cannot be asked: the list has no source at all.
    EnumResult EnumerateMachines(std::vector<std::string>& names) override {
        {
            std::lock_guard lock(mutex_);
            refusal_ = {};
        }
        names = NamedMachines();
        const int waitMs = BrowseWaitMs();
        const auto announced =
            waitMs > 0 ? Browse(waitMs) : std::optional<std::vector<AnnouncedSmbMachine>>();
        if (announced) {
            Ports& ports = ThePorts();
            std::lock_guard lock(ports.mutex);
            for (const AnnouncedSmbMachine& machine : *announced) {
                if (std::find(names.begin(), names.end(), machine.host) == names.end())
                    names.push_back(machine.host);
                // A machine named by hand too is still reached where it says it listens.
                if (machine.port > 0 && machine.port < 65536)
                    ports.byMachine[AsciiLower(machine.host)] = machine.port;
            }
        }
        {
            std::lock_guard lock(mutex_);
            listed_.clear();
            for (const std::string& name : names)
                if (IsPlainName(name)) listed_.push_back(name);
        }
        if (!announced && names.empty()) return EnumResult::Error;
        return EnumResult::Ok;
    }

    std::string EnumerationProblem() override {
        const std::string avahi =
            BrowseWaitMs() > 0
                ? "avahi-daemon, through which the machines announcing SMB are found, does not "
                  "answer"
                : "the look for machines announcing SMB is off (VARNIX_SMB_BROWSE_MS=0)";
        return "Over SMB the servers are looked for among the machines named in "
               "VARNIX_SMB_SERVERS (or SmbServers in the [NETWORK] section of the settings "
               "file), and none are named, and " +
               avahi + ".";
    }

    ProbeResult Probe(const std::string& machine, const std::string& share) override {
        if (!IsPlainName(machine) || !IsPlainName(share)) return ProbeResult::OtherError;
        // A search probes one machine after another, giving each a short
        // while: every machine listed is asked at once whether it answers at
        // all, so that the silent ones cost their wait together, not in turn.
        std::vector<std::string> listed;
        {
            std::lock_guard lock(mutex_);
            listed = listed_;
        }
        smb::internal::StartReachChecks(listed);
        switch (smb::internal::AwaitReach(machine)) {
            case 0:
                break;
            case smb::internal::kOnlySmb1: {
                smb::internal::OnlySmb1(machine);
                std::lock_guard lock(mutex_);
                refusal_ = smb::internal::TakeRefusal();
                share::SetThreadRefusal(refusal_);
                return ProbeResult::NoSuchShare;  // nothing to ask again: it will not change
            }
            case ECONNREFUSED:
            case EHOSTUNREACH:
            case ENETUNREACH:
                return ProbeResult::NoSuchShare;
            default:
                return ProbeResult::OtherError;
        }
        const int error = smb::ProbeShare(machine, share);
        share::SetThreadRefusal(smb::internal::TakeRefusal());
        switch (error) {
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

    share::Refusal ProbeRefusal() override {
        std::lock_guard lock(mutex_);
        return refusal_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> listed_;  // by the last enumeration
    share::Refusal refusal_;           // of a probe since the last enumeration
};

}  // namespace

void SetSmbBrowser(SmbBrowser browser) {
    Ports& ports = ThePorts();
    std::lock_guard lock(ports.mutex);
    ports.browser = std::move(browser);
}

int SmbPortOf(const std::string& machine) {
    {
        Ports& ports = ThePorts();
        std::lock_guard lock(ports.mutex);
        const auto found = ports.byMachine.find(AsciiLower(machine));
        if (found != ports.byMachine.end()) return found->second;
    }
    return smb::internal::SmbPort();
}

Network& SmbNetwork() {
    static SmbShareNetwork network;
    return network;
}

}  // namespace varnix::platform
