#pragma once

#include <string>
#include <string_view>

namespace varnix::cli {

// A JSON string literal, quotes included. Bytes that are not valid UTF-8 (the
// records hold ANSI text) are taken as Latin-1.
std::string JsonString(std::string_view text);

}  // namespace varnix::cli
