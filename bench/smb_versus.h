#pragma once

// What the SMB copy benchmarks share: their source files, and rounds of
// CopyTree into the share against smbclient doing the same copy. Needs the
// Samba server scripts/bench-smb starts: VARNIX_BENCH_SMB_FOLDER is the local
// folder behind \\127.0.0.1\VarnixJobsNW.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/versus.h"
#include "platform/files.h"

namespace varnix::bench {

inline std::string Env(const char* name) {
    const char* text = std::getenv(name);
    return text ? text : "";
}

// Whether scripts/bench-smb started the Samba server; else the benchmark is
// skipped with why (a message that lasts).
inline bool SambaGiven(benchmark::State& state, const char* why) {
    if (!Env("VARNIX_BENCH_SMB_FOLDER").empty() && !Env("VARNIX_SMB_PORT").empty()) return true;
    state.SkipWithError(why);
    return false;
}

// A new folder of the system's temporary ones, named after prefix.
inline std::string NewSourceFolder(const char* prefix) {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/" + prefix + "XXXXXX";
    if (!::mkdtemp(pattern.data())) std::exit(1);
    return pattern;
}

// Writes files of random bytes (which no link compresses), the same in every run.
class RandomFiles {
  public:
    void Write(const std::string& path, std::size_t size) {
        std::ofstream out(path, std::ios::binary);
        while (size > 0) {
            const std::size_t n = std::min(size, block_.size());
            for (char& c : block_) c = static_cast<char>(random_());
            out.write(block_.data(), static_cast<std::streamsize>(n));
            size -= n;
        }
    }
    std::uint64_t Next() { return random_(); }

  private:
    std::mt19937_64 random_{1};
    std::vector<char> block_ = std::vector<char>(1 << 20);
};

inline std::uintmax_t Bytes(const std::string& folder) {
    std::uintmax_t total = 0;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        if (it->is_regular_file()) total += it->file_size();
    return total;
}

// Rounds of CopyTree of sources/name ("big": big/disc.iso; "small": a tree)
// into the share's folder "ours", against smbclient (`put` of the file,
// `mput` of the tree) into "theirs", both at the SMB port; who goes first
// alternates. False (the state told why) when a copy failed.
inline bool CopyVersusSmbclient(benchmark::State& state, const std::string& sources,
                                const std::string& name, int port, Versus& versus) {
    namespace fs = std::filesystem;
    const std::string folder = Env("VARNIX_BENCH_SMB_FOLDER");
    ::setenv("VARNIX_NETWORK_ROOT", "smb://", 1);
    ::setenv("VARNIX_SMB_PORT", std::to_string(port).c_str(), 1);
    const std::string commands =
        name == "big" ? "mkdir theirs; cd theirs; mkdir big; cd big; put disc.iso"
                      : "mkdir theirs; cd theirs; prompt off; recurse on; mput small";
    const std::string smbclient =
        "smbclient -N -p " + std::to_string(port) + " //127.0.0.1/VarnixJobsNW -c " +
        Quote("lcd " + (name == "big" ? sources + "/big" : sources) + "; " + commands) +
        " >/dev/null 2>&1";
    bool ok = true;
    for (auto _ : state) {
        fs::remove_all(folder + "/ours");
        fs::remove_all(folder + "/theirs");
        double oursMs = 0, theirsMs = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = std::chrono::steady_clock::now();
            if ((turn + versus.Rounds()) % 2 == 0) {
                if (platform::CopyTree({sources + "/" + name}, "\\\\127.0.0.1\\VarnixJobsNW\\ours",
                                       nullptr) != 0) {
                    state.SkipWithError("CopyTree failed");
                    ok = false;
                }
                oursMs = Milliseconds(std::chrono::steady_clock::now() - start);
            } else {
                if (std::system(smbclient.c_str()) != 0) {
                    state.SkipWithError("smbclient failed");
                    ok = false;
                }
                theirsMs = Milliseconds(std::chrono::steady_clock::now() - start);
            }
        }
        if (Bytes(folder + "/ours") != Bytes(folder + "/theirs") || Bytes(folder + "/ours") == 0) {
            state.SkipWithError("the two copies differ");
            ok = false;
        }
        versus.Round(state, oursMs, theirsMs);
    }
    versus.Count(state, "smbclient");
    fs::remove_all(folder + "/ours");
    fs::remove_all(folder + "/theirs");
    return ok;
}

}  // namespace varnix::bench
