#pragma once

// What the benchmarks that time the program against a standard tool share.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace varnix::bench {

// A positive whole number from the environment, else fallback.
inline long EnvNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    const long value = std::strtol(text, nullptr, 10);
    return value > 0 ? value : fallback;
}

// text as one word for sh.
inline std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Rounds of ours against theirs (a standard tool doing the same work): each
// iteration's time is ours; the ratio is of the totals.
class Versus {
  public:
    void Round(benchmark::State& state, double oursMs, double theirsMs) {
        state.SetIterationTime(oursMs / 1000);
        ours_ += oursMs;
        theirs_ += theirsMs;
        ++rounds_;
    }
    long Rounds() const { return rounds_; }
    double Ratio() const { return theirs_ > 0 ? ours_ / theirs_ : 0; }
    double OursPerRound() const { return ours_ / static_cast<double>(rounds_ ? rounds_ : 1); }
    double TheirsPerRound() const { return theirs_ / static_cast<double>(rounds_ ? rounds_ : 1); }
    // The counters "<theirs>_ms" (per round) and "ratio".
    void Count(benchmark::State& state, const std::string& theirs) const {
        state.counters[theirs + "_ms"] = rounds_ ? TheirsPerRound() : 0;
        state.counters["ratio"] = Ratio();
    }

  private:
    double ours_ = 0, theirs_ = 0;
    long rounds_ = 0;
};

}  // namespace varnix::bench
