// varnix-client: the window program.

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "app/client_app.h"
#include "help/varnix_client_help.h"
#include "server/settings.h"

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// A display to open, or a platform plugin chosen by hand (offscreen, vnc...).
bool DisplayChosen(int argc, char** argv) {
    if (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM")) return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before any window system is needed, so they work on a console.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << varnix::help::kVarnixClientHelp;
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "varnix-client " << VARNIX_VERSION << "\n";
            return 0;
        }
    }
    // Qt would abort with advice to reinstall; say what is missing instead.
    if (!DisplayChosen(argc, argv)) {
        std::cerr << "varnix-client: no display to show the window on (neither DISPLAY nor "
                     "WAYLAND_DISPLAY is set); varnix works without one\n";
        return 1;
    }
    varnix::ApplyNetworkSettings();
    varnix::CClientApp app(argc, argv);
    // The start runs the wizard to its end and reports false: nothing is left to run.
    app.InitInstance();
    return 0;
}
