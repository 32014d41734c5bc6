/*
 * Splits a list of paths into those a job can take and those it refuses, each refusal with its
 * reason. The disk is asked once per path; the answers, kept by index beside the paths, serve both
 * the choice of a type and the check of each path. Extensions are judged by name alone, so a
 * folder called x.iso is caught only by its kind.
 */
#include "job/handed_files.h"

#include <sys/stat.h>

#include <algorithm>

#include "job/local_items.h"

namespace varnix {

namespace {

enum class Kind { Missing, File, Folder };

// Links are followed, so a dangling one is Missing, as is a path stat fails on for another reason;
// whatever else is no folder counts as File.
Kind KindOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Kind::Missing;
    return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::File;
}

JobType TypeMadeBy(const std::vector<std::string>& paths, const std::vector<Kind>& kinds) {
    const auto soundFile = [&](std::size_t i) {
        return kinds[i] == Kind::File && IsAudioFile(paths[i]);
    };
    // False for an empty list, which thus ends as Data, as a.wav with b.iso does.
    bool allSound = !paths.empty();
    for (std::size_t i = 0; i < paths.size(); ++i) allSound = allSound && soundFile(i);
    if (allSound) return Audio;
    if (paths.size() == 1 && kinds[0] == Kind::File && IsDiscImage(paths[0])) return Image;
    return Data;
}

}  // namespace

bool IsDiscImage(std::string_view path) {
    return HasExtension(path, "iso") || HasExtension(path, "gi");
}

bool IsJobFile(std::string_view path) { return HasExtension(path, "qjb"); }

HandedFiles SortHandedFiles(const std::vector<std::string>& paths, std::optional<JobType> asked) {
    std::vector<Kind> kinds;
    kinds.reserve(paths.size());
    for (const std::string& path : paths) kinds.push_back(KindOf(path));

    HandedFiles handed;
    handed.type = asked ? *asked : TypeMadeBy(paths, kinds);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        const char* why = nullptr;
        // The first reason found wins: a missing path is "not found" even for a print-only job.
        if (kinds[i] == Kind::Missing) {
            why = "not found";
        } else if (handed.type == Audio && (kinds[i] != Kind::File || !IsAudioFile(path))) {
            why = "not a sound file (.wav, .wma or .mp3)";
        } else if (handed.type == Image && (kinds[i] != Kind::File || !IsDiscImage(path))) {
            why = "not a disc image (.iso or .gi)";
        } else if (handed.type == Image && !handed.taken.empty()) {
            // Given a.iso and b.iso with Image asked, a.iso is taken and b.iso ends here.
            why = "an image job writes one disc image";
        } else if (handed.type == PrintOnly) {
            why = "a print-only job takes no files";
        }
        if (why) {
            handed.refused.push_back(path + " (" + why + ")");
        } else {
            handed.taken.push_back(path);
        }
    }
    return handed;
}

}  // namespace varnix
