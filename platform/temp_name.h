#pragma once

#include <string>

namespace varnix::platform {

// Eight random letters and digits for the name of a temporary file, different
// in each process and thread and at each call.
std::string RandomSuffix();

}  // namespace varnix::platform
