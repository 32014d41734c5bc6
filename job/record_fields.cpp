/*
 * Stores a path in one of the job record's path fields whole or not at all, and words the message
 * for a path that is too long. SetPath tests before it writes, so a refusal leaves the record
 * untouched.
 */
#include "job/record_fields.h"

namespace varnix {

namespace {

using PathChars = char[kMaxPathChars + 1];

// Returns the array by reference, so its size stays part of the type. The three fields must
// therefore all be kMaxPathChars + 1 characters long, or this does not compile.
PathChars& FieldOf(JobDescription& job, PathField field) {
    switch (field) {
        case PathField::ImageFile:
            return job.ImageFile;
        case PathField::PrintFile:
            return job.PrintLabel;
        case PathField::MergeFile:
            break;
    }
    return job.MergeFile;
}

}  // namespace

const char* PathFieldName(PathField field) {
    switch (field) {
        case PathField::ImageFile:
            return "an image file's path";
        case PathField::PrintFile:
            return "a print file's path";
        case PathField::MergeFile:
            break;
    }
    return "a merge file's path";
}

bool SetPath(JobDescription& job, PathField field, std::string_view path) {
    // A NUL would end the path early just as a cut would.
    if (path.size() > kMaxPathChars || path.find('\0') != std::string_view::npos) return false;
    SetField(FieldOf(job, field), path);
    return true;
}

std::string FieldTooLongText(std::string_view field, std::size_t limit, std::size_t size) {
    return std::string(field) + " holds at most " + std::to_string(limit) +
           " characters; this one has " + std::to_string(size) + ".";
}

std::string PathTooLongMessage(PathField field, std::string_view path) {
    return "The path " + std::string(path) +
           " is too long: " + FieldTooLongText(PathFieldName(field), kMaxPathChars, path.size());
}

}  // namespace varnix
