// Claims found in a share, from anywhere: what one says of its holder reads
// back as written, only the machine that holds it is asked about its process,
// and a submission that meets it ends taken over or told it is busy, by the
// rule of its kind, leaving no lock behind.
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz/check.h"
#include "platform/system.h"
#include "submit/job_claim.h"

namespace {

using namespace varnix;

constexpr const char* kComputer = "PC7";
constexpr const char* kMachine = "m1";

// A share root in memory.
class MemoryFiles : public ClaimFiles {
  public:
    std::map<std::string, std::pair<std::string, std::time_t>> files;
    std::time_t now = 0;

    int Create(const std::string& path, const std::string& content) override {
        return files.emplace(path, std::make_pair(content, now)).second ? 0 : EEXIST;
    }
    int Read(const std::string& path, std::string& content, std::time_t& changed) override {
        const auto it = files.find(path);
        if (it == files.end()) return ENOENT;
        content = it->second.first.substr(0, 4096);
        changed = it->second.second;
        return 0;
    }
    int Remove(const std::string& path) override { return files.erase(path) ? 0 : ENOENT; }
    void Pause() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // The first three bytes: the claim's age in seconds.
    const std::time_t age = (std::time_t{data[0]} << 16) | (std::time_t{data[1]} << 8) | data[2];
    const std::string content(reinterpret_cast<const char*>(data) + 3, size - 3);

    const ClaimHolder found = ReadClaim(content);
    FUZZ_CHECK(ReadClaim(ClaimText(found)).computer == found.computer);
    FUZZ_CHECK(ReadClaim(ClaimText(found)).process == found.process);
    FUZZ_CHECK(ReadClaim(ClaimText(found)).machine == found.machine);
    FUZZ_CHECK(OwnerText(found).find('\n') == std::string::npos);

    const ClaimRule rule = RuleFor(found, kComputer, kMachine);
    FUZZ_CHECK((rule == ClaimRule::CutShort) == found.computer.empty());
    if (rule == ClaimRule::Process) {
        FUZZ_CHECK(found.computer == kComputer);
        FUZZ_CHECK(found.machine.empty() || found.machine == kMachine);
        FUZZ_CHECK(platform::IsProcessTag(found.process));
    }

    MemoryFiles share;
    share.now = 1700000000;
    const Placement place{"PC7_Job0", "PC7_Job0.jrq", "/share/", "", "", "", ""};
    const std::string path = ClaimPath(place.shareRoot, place.jobKey);
    share.files[path] = {content, share.now - age};
    JobClaim::State state;
    {
        JobClaim claim(place, kComputer, kMachine, share);
        state = claim.Take(share.now);
        FUZZ_CHECK(state == JobClaim::State::TakenOver || state == JobClaim::State::Busy);
        if (rule != ClaimRule::Process) {
            const std::time_t limit =
                rule == ClaimRule::Age ? kForeignClaimSeconds : kCutShortClaimSeconds;
            FUZZ_CHECK((state == JobClaim::State::TakenOver) == (age >= limit));
        }
        if (state == JobClaim::State::TakenOver)
            FUZZ_CHECK(claim.takenOverSince() == share.now - age);
    }
    // Given up at the end when taken over; left as it was when busy.
    FUZZ_CHECK(share.files.size() == (state == JobClaim::State::Busy ? 1u : 0u));
    if (state == JobClaim::State::Busy) FUZZ_CHECK(share.files[path].first == content);
    return 0;
}
