/*
 * Escapes text as a JSON string after turning it into UTF-8, so the loop can work byte by byte.
 */
#include "cli/json.h"

#include <cstdio>

#include "platform/text.h"

namespace varnix::cli {

std::string JsonString(std::string_view text) {
    // Well-formed UTF-8 for every reader, whatever the bytes were.
    const std::string utf8 = platform::ToUtf8(text);
    std::string out = "\"";
    for (const char ch : utf8) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters below.
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

}  // namespace varnix::cli
