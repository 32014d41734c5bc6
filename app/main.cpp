// varnix-client: the window program.

#include "app/client_app.h"
#include "platform/process.h"
#include "server/settings.h"

int main(int argc, char** argv) {
    varnix::platform::IgnoreFileSizeSignal();
    varnix::platform::RemoveStaleTemporaries(varnix::SettingsPath());
    varnix::CClientApp app(argc, argv);
    // The start runs the wizard to its end and reports false: nothing is left to run.
    app.InitInstance();
    return 0;
}
