#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/network.h"
#include "platform/ui.h"
#include "server/discovery.h"

namespace varnix {

// What the windows use of the system. Every member may be left empty: the
// program's own is used then. Tests script them.
struct DialogServices {
    platform::UserInterface* ui = nullptr;  // empty: message boxes and file dialogs of Qt
    platform::Clock* clock = nullptr;       // empty: the real clock
    platform::Network* network = nullptr;   // empty: the machines under the network root
    std::string settingsPath;               // empty: the program's settings file
    ThreadStarter startThread;              // empty: detached threads

    platform::UserInterface& GetUi() const;
    platform::Clock& GetClock() const;
    platform::Network& GetNetwork() const;
    const std::string& GetSettingsPath() const;
    ThreadStarter GetThreadStarter() const;
};

}  // namespace varnix
