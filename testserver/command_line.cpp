/*
 * Turns the program's arguments into a CommandLine and reports the first problem as text, leaving
 * the printing to the caller. Each argument is split into an option and perhaps an inline value;
 * flags are dealt with first, and whatever remains must be in a table of options that take a
 * value. Fields are stored as the loop reaches them, so after an error the result can be partly
 * filled.
 */
#include "testserver/command_line.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "help/varnix_testserver_help.h"

namespace varnix::testserver {

namespace {

// Succeeds only if the whole text is one number: from_chars skips no leading blanks and the end
// check refuses "200ms". The target is written last, so a refused value leaves the default in
// place.
template <typename Number>
bool ParseValue(const std::string& text, Number low, Number high, Number& out) {
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    // from_chars also reads "nan" and "inf", and a NaN would pass the range test below because
    // both comparisons are false.
    if constexpr (std::is_floating_point_v<Number>)
        if (!std::isfinite(value)) return false;
    if (value < low || value > high) return false;
    out = value;
    return true;
}

}  // namespace

std::string Usage() { return help::kVarnixTestserverHelp; }

std::string ParseCommandLine(const std::vector<std::string>& args, CommandLine& out) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i], value;
        bool inlineValue = false;
        // The split is at the first '=', so "--name=a=b" gives the value "a=b". The flag keeps
        // "--name=" (an empty value) apart from "--name" (value in the next argument).
        if (auto equals = option.find('='); option.rfind("--", 0) == 0 && equals != option.npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
            inlineValue = true;
        }
        if (option == "--help" || option == "-h") {
            out.help = true;
            continue;
        }
        if (option == "--version") {
            out.version = true;
            continue;
        }
        if (option == "--once" || option == "--quiet") {
            if (inlineValue) return option + " takes no value";
            if (option == "--once")
                out.once = true;
            else
                out.server.echo = false;
            continue;
        }
        static const char* const kTakingValues[] = {"--name",         "--root",    "--description",
                                                    "--disc-seconds", "--poll-ms", "--drive-space"};
        // Checked before a value is fetched, so a misspelt last option is called unknown rather
        // than lacking a value.
        if (std::find(std::begin(kTakingValues), std::end(kTakingValues), option) ==
            std::end(kTakingValues))
            return (option.rfind('-', 0) == 0 ? "unknown option " : "unexpected ") + option;
        if (!inlineValue) {
            if (i + 1 >= args.size()) return option + " needs a value";
            value = args[++i];
        }
        if (option == "--name") {
            out.server.name = value;
        } else if (option == "--root") {
            out.server.root = value;
        } else if (option == "--description") {
            out.server.description = value;
        } else if (option == "--disc-seconds") {
            if (!ParseValue(value, 0.0, 86400.0, out.server.discSeconds))
                return "--disc-seconds needs a number of seconds from 0 to 86400";
        } else if (option == "--poll-ms") {
            if (!ParseValue(value, 1, 60000, out.pollMs))
                return "--poll-ms needs a number of milliseconds from 1 to 60000";
        } else if (option == "--drive-space") {
            int megabytes = 0;
            if (!ParseValue(value, 0, INT_MAX, megabytes))
                return "--drive-space needs a whole number of megabytes";
            out.server.driveSpaceMb = megabytes;
        }
    }
    // Tested after the loop because --name may stand anywhere; help and version work without it.
    if (!out.help && !out.version && out.server.name.empty()) return "--name is required";
    return "";
}

}  // namespace varnix::testserver
