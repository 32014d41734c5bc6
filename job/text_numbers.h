#pragma once

#include <cstdint>
#include <string_view>

namespace varnix {

// An edit's text read as an unsigned decimal number: blanks around the digits
// are allowed; anything else, no digits at all, or a value beyond 32 bits gives 0.
// No range check of the field it goes into; a value above INT32_MAX stored into
// an int32 field wraps as the record has always held it.
std::uint32_t ReadUnsignedDecimal(std::string_view text);

}  // namespace varnix
