/*
 * Works out from repeated looks at a server's status how a followed job ended. ListedJobs indexes
 * one snapshot under case-folded names, and JobFollower::Look consults it first. A job that is
 * neither listed nor waiting as a request is tracked in missing_ across calls, until it turns up
 * again, is forgotten or is reported as vanished.
 */
#include "server/job_follow.h"

#include <strings.h>

#include "job/job_description.h"
#include "platform/text.h"

namespace varnix {

namespace {

using platform::FoldedCase;

// The size test comes first: a string_view need not end in NUL, and this keeps the comparison
// inside word.
bool StartsWithWord(std::string_view word, std::string_view start) {
    return word.size() >= start.size() && strncasecmp(word.data(), start.data(), start.size()) == 0;
}

// The line break keeps pairs apart that would otherwise join to the same key, such as "ab" with
// "c" and "a" with "bc".
std::string FollowKey(const std::string& server, const std::string& jobKey) {
    return FoldedCase(server) + '\n' + FoldedCase(jobKey);
}

}  // namespace

JobEnd ClassifyEnd(std::string_view word) {
    while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
    // The length must match too, so "completed " with its trailing space is Completed, while
    // "Completed late" is Failed, as is an empty word.
    if (word.size() == 9 && StartsWithWord(word, "Completed")) return JobEnd::Completed;
    if (word.size() == 7 && StartsWithWord(word, "Aborted")) return JobEnd::Aborted;
    return JobEnd::Failed;
}

ListedJobs::ListedJobs(const StatusSnapshot& status) : status_(status) {
    // The largest size_t, so the lists come without a limit.
    const std::size_t all = static_cast<std::size_t>(-1);
    // The folded name is for finding; the value keeps the server's spelling, which EndOf passes to
    // ReadJobStatus.
    for (const std::string& key : ListJobNames(status, JobListFilter::CurrentJobs, "", all))
        current_.emplace(FoldedCase(key), key);
    for (const std::string& key : ListJobNames(status, JobListFilter::CompletedJobs, "", all))
        ended_.emplace(FoldedCase(key), key);
}

std::optional<JobEndReport> ListedJobs::EndOf(std::string_view jobKey) const {
    const auto it = ended_.find(FoldedCase(jobKey));
    if (it == ended_.end()) return std::nullopt;
    // A job ended again under a name the server lists as current is running anew.
    if (current_.count(it->first)) return std::nullopt;
    const JobStatusEntry entry = ReadJobStatus(status_, it->second);
    std::string word = GetField(entry.CurrentStatus);
    // Braces evaluate from left to right, so the word is classified before it is moved away.
    return JobEndReport{ClassifyEnd(word), std::move(word)};
}

bool ListedJobs::Lists(std::string_view jobKey) const {
    const std::string key = FoldedCase(jobKey);
    return current_.count(key) || ended_.count(key);
}

std::optional<JobEndReport> JobFollower::Look(const std::string& server, const std::string& jobKey,
                                              const ListedJobs* listed, bool requestWaiting,
                                              double now) {
    const std::string key = FollowKey(server, jobKey);
    // Without a list nothing is known, so an absence is neither counted nor cleared.
    if (!listed) return std::nullopt;
    if (auto end = listed->EndOf(jobKey)) {
        missing_.erase(key);
        return end;
    }
    if (requestWaiting || listed->Lists(jobKey)) {
        missing_.erase(key);
        return std::nullopt;
    }
    // try_emplace leaves an existing entry alone, so since stays at the first look that missed the
    // job.
    auto [it, added] = missing_.try_emplace(key, Missing{now, 0});
    ++it->second.looks;
    // Both conditions must hold: one look after a long pause is not enough, nor are many quick
    // ones. Missed first at 100, the job is reported at the next look from 100 + kVanishSeconds
    // on.
    if (it->second.looks < 2 || now - it->second.since < kVanishSeconds) return std::nullopt;
    missing_.erase(it);
    return JobEndReport{JobEnd::Vanished, kNoLongerListed};
}

void JobFollower::Forget(const std::string& server, const std::string& jobKey) {
    missing_.erase(FollowKey(server, jobKey));
}

std::string RequestPath(std::string_view server, std::string_view jobKey) {
    return std::string(server) + kShareFolder + std::string(jobKey) + ".jrq";
}

}  // namespace varnix
