/*
 * Runs the test server as a process: it reads the command line, starts the server, polls it until
 * a signal arrives or --once finds nothing more to do, then stops it. The exit code is 2 for bad
 * arguments, 1 when the server cannot start and 0 otherwise.
 */
#include <algorithm>
#include <chrono>
#include <csignal>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "testserver/command_line.h"
#include "testserver/server.h"

namespace {

// A signal handler may portably do little more than set a flag of this type; the loops in main
// watch it.
volatile std::sig_atomic_t stopRequested = 0;

extern "C" void RequestStop(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
    using namespace varnix::testserver;
    CommandLine commandLine;
    std::string error =
        ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), commandLine);
    if (!error.empty()) {
        std::cerr << "varnix-testserver: " << error
                  << "\nTry 'varnix-testserver --help' for more information.\n";
        return 2;
    }
    if (commandLine.help) {
        std::cout << Usage();
        return 0;
    }
    if (commandLine.version) {
        std::cout << "varnix-testserver " << VARNIX_VERSION << "\n";
        return 0;
    }

    // Installed before Start, so a signal during startup still leads to an orderly Stop.
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);

    TestServer server(commandLine.server, RealClock());
    if (!server.Start(error)) {
        std::cerr << "varnix-testserver: " << error << "\n";
        return 1;
    }
    while (!stopRequested) {
        if (!server.Poll() && commandLine.once) break;
        // Short naps, so a stop request is answered quickly even with a long poll time.
        auto wake =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(commandLine.pollMs);
        while (!stopRequested && std::chrono::steady_clock::now() < wake)
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                wake - std::chrono::steady_clock::now(), std::chrono::milliseconds(20)));
    }
    server.Stop();
    return 0;
}
