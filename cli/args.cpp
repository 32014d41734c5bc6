/*
 * Splits a command line into positional words and option values, checked against the caller's
 * table of options. ParseArgs goes from left to right and stops at the first bad word, returning
 * nothing and leaving the reason in error. Get then finds an option by its full name, dashes
 * included; a repeated option keeps its last value.
 */
#include "cli/args.h"

namespace varnix::cli {

std::optional<std::string> Args::Get(const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

std::optional<Args> ParseArgs(const std::vector<std::string>& argv,
                              const std::vector<OptionSpec>& options, std::string& error) {
    Args args;
    bool onlyPositionals = false;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        std::string word = argv[i];
        // An empty word and a lone "-" are positionals too.
        if (onlyPositionals || word.size() < 2 || word[0] != '-') {
            args.positionals.push_back(word);
            continue;
        }
        if (word == "--") {
            onlyPositionals = true;
            continue;
        }
        std::optional<std::string> inlineValue;
        // Splits at the first equals sign: --out=a=b gives --out and a=b. Words with a single dash
        // stay whole.
        if (auto eq = word.find('='); eq != std::string::npos && word.rfind("--", 0) == 0) {
            inlineValue = word.substr(eq + 1);
            word.resize(eq);
        }
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& option : options)
            if (word == option.name) spec = &option;
        if (!spec) {
            error = "unknown option " + word;
            return std::nullopt;
        }
        if (!spec->takesValue) {
            if (inlineValue) {
                error = word + " takes no value";
                return std::nullopt;
            }
            // The empty entry lets Get tell a given flag from an absent one.
            args.values[word] = "";
        } else if (inlineValue) {
            args.values[word] = *inlineValue;
        } else if (i + 1 < argv.size()) {
            // Takes the next word even if it starts with a dash, and steps past it.
            args.values[word] = argv[++i];
        } else {
            error = word + " needs a value";
            return std::nullopt;
        }
    }
    return args;
}

}  // namespace varnix::cli
