// varnix-client: the window program.

#include "app/client_app.h"

int main(int argc, char** argv) {
    varnix::CClientApp app(argc, argv);
    // The start runs the wizard to its end and reports false: nothing is left to run.
    app.InitInstance();
    return 0;
}
