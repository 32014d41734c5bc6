// Status files from anywhere: the snapshot a refresh reads and the key-by-key
// reading of the profile functions give the same answers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "job/job_description.h"
#include "platform/profile.h"
#include "server/status.h"

namespace {

using namespace varnix;

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Changes ASCII letters only; other bytes pass through whatever the locale.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Names the text itself uses, roughly as a reader would see them; more than
// exact, which does no harm.
void CollectNames(std::string_view text, std::vector<std::string>& sections,
                  std::vector<std::string>& keys) {
    std::size_t pos = 0;
    // Each name collected multiplies the lookups below, hence the small cap. It counts empty lines
    // too, and CRLF yields one after each line, so about six such lines are seen.
    for (int lines = 0; pos < text.size() && lines < 12; ++lines) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = Trim(text.substr(pos, end - pos));
        if (!line.empty() && line.front() == '[') {
            // For "[A]" the bracket is at 2 and one character is taken. With no closing bracket
            // the length becomes huge and substr takes the rest of the line.
            sections.emplace_back(line.substr(1, line.find(']') - 1));
        } else if (std::size_t equals = line.find('='); equals != std::string_view::npos) {
            keys.emplace_back(line.substr(0, equals));
            std::string_view value = Trim(line.substr(equals + 1));
            sections.emplace_back(value);  // job lists name sections
        }
        pos = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const StatusSnapshot snapshot = platform::ProfileSnapshot::Parse(text);

    // The fixed names are looked up even when the text has none of them, and the empty ones cover
    // nameless sections and keys.
    std::vector<std::string> sections{"System", "JobList", "CompletedJobs", ""};
    std::vector<std::string> keys{"SystemStatus", "SystemDesc", "DriveSpace", "Job0",
                                  "Job1",         "JobID",      "ClientID",   ""};
    CollectNames(text, sections, keys);
    for (const std::string& section : sections) {
        for (const std::string& key : keys) {
            // The second spelling adds blanks and changes case. The snapshot also gets the key in
            // upper case while the other reader gets it as written, so both must ignore case to
            // agree.
            for (const std::string& s : {section, " " + Upper(section) + "\t"}) {
                const auto byKey = platform::LookupProfileValue(text, s, key);
                const auto inSnapshot = snapshot.Find(s, Upper(key));
                // Presence is compared before the value, which keeps a missing key apart from an
                // empty one.
                FUZZ_CHECK(byKey.has_value() == inSnapshot.has_value());
                if (byKey) FUZZ_CHECK(*byKey == *inSnapshot);
            }
        }
    }

    // The lists: every job listed is in use, and the filters split the whole list.
    const auto all = ListJobNames(snapshot, JobListFilter::AllJobs, "", 1000000);
    const auto current = ListJobNames(snapshot, JobListFilter::CurrentJobs, "", 1000000);
    const auto completed = ListJobNames(snapshot, JobListFilter::CompletedJobs, "", 1000000);
    FUZZ_CHECK(all.size() == current.size() + completed.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        FUZZ_CHECK(!all[i].empty() && all[i].size() <= 99);
        // Current jobs come first, then completed ones: with two current jobs, all[2] must be
        // completed[0].
        FUZZ_CHECK(all[i] == (i < current.size() ? current[i] : completed[i - current.size()]));
        FUZZ_CHECK(JobIdInUse(snapshot, all[i]));
    }
    // A low limit must cut the list to three, or leave a shorter one whole.
    const auto some = ListJobNames(snapshot, JobListFilter::AllJobs, "", 3);
    FUZZ_CHECK(some.size() == std::min<std::size_t>(3, all.size()));

    const ServerStatus server = ReadServerStatus(snapshot);
    FUZZ_CHECK(GetField(server.SystemStatus) ==
               snapshot.GetString("System", "SystemStatus", "Unknown", 100));
    for (const std::string& id : all) {
        const JobStatusEntry job = ReadJobStatus(snapshot, id);
        // Strictly below the array's size, which leaves room for the terminator.
        FUZZ_CHECK(GetField(job.ClientID).size() < sizeof job.ClientID);
        // The expected text comes from the key-by-key reader, so this crosses both readers. A
        // missing status becomes "Unknown", an empty one stays empty, and a longer one is cut to
        // its first 99 characters.
        FUZZ_CHECK(GetField(job.CurrentStatus) ==
                   platform::LookupProfileValue(text, id, "CurrentStatus")
                       .value_or("Unknown")
                       .substr(0, 99));
    }
    return 0;
}
