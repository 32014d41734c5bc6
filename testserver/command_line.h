#pragma once

#include <string>
#include <vector>

#include "testserver/server.h"

// The test server's command line.
namespace varnix::testserver {

struct CommandLine {
    ServerOptions server;
    int pollMs = 200;
    bool once = false;  // exit once nothing is left to do
    bool help = false;
    bool version = false;
};

// Reads the arguments after the program name ("--key value" or "--key=value").
// Empty on success, else what is wrong with them.
std::string ParseCommandLine(const std::vector<std::string>& args, CommandLine& out);

std::string Usage();

}  // namespace varnix::testserver
