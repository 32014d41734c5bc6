#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "job/job_description.h"

// Fields of the job record that take only what fits whole. A path cut to fit
// would name another file, which the copy then fails to find, long after the
// job was saved.
namespace varnix {

enum class PathField { ImageFile, PrintFile, MergeFile };

// A path field holds this many characters of the server's code page.
inline constexpr std::size_t kMaxPathChars = sizeof JobDescription::ImageFile - 1;

// "an image file's path": what a message calls the field.
const char* PathFieldName(PathField field);

// The path (in the server's code page) into its field; false, the field as it
// was, when it does not fit whole.
[[nodiscard]] bool SetPath(JobDescription& job, PathField field, std::string_view path);

// "a label text holds at most 255 characters; this one has 256."
std::string FieldTooLongText(std::string_view field, std::size_t limit, std::size_t size);
// The window's message for a path SetPath refused.
std::string PathTooLongMessage(PathField field, std::string_view path);

}  // namespace varnix
