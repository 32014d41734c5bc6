#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varnix::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct OptionSpec {
    const char* name;  // "--server"
    bool takesValue;
};

struct Args {
    std::map<std::string, std::string> values;  // options given, with their values
    std::vector<std::string> positionals;

    bool Has(const std::string& name) const { return values.count(name) != 0; }
    std::optional<std::string> Get(const std::string& name) const;
};

// Parses argv against the options a command knows. On a usage error returns
// nullopt and sets error.
std::optional<Args> ParseArgs(const std::vector<std::string>& argv,
                              const std::vector<OptionSpec>& options, std::string& error);

}  // namespace varnix::cli
