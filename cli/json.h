#pragma once

#include <string>
#include <string_view>

namespace varnix::cli {

// A JSON string literal, quotes included, always well-formed UTF-8: bytes that
// are not (the records hold the server's code page) are taken as Windows-1252.
std::string JsonString(std::string_view text);

}  // namespace varnix::cli
