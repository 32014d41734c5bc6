// varnix-client: the window program.

#include <cstring>
#include <iostream>

#include "app/client_app.h"
#include "help/varnix_client_help.h"
#include "server/settings.h"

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
    varnix::ApplyNetworkSettings();
    varnix::CClientApp app(argc, argv);
    // The start runs the wizard to its end and reports false: nothing is left to run.
    app.InitInstance();
    return 0;
}
