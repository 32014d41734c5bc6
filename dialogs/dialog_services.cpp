/*
 * Hands out each service a window needs: the one set in the struct, or the program's own when that
 * is empty.
 */
#include "dialogs/dialog_services.h"

#include <QWidget>  // qt_user_interface.h keeps a QPointer<QWidget>

#include "dialogs/qt_user_interface.h"
#include "server/settings.h"

namespace varnix {

platform::UserInterface& DialogServices::GetUi() const {
    if (ui) return *ui;
    // Built on first need, then shared by every DialogServices without a ui of its own until the
    // program ends.
    static QtUserInterface qtUi;
    return qtUi;
}

platform::Clock& DialogServices::GetClock() const {
    return clock ? *clock : platform::SystemClock();
}

platform::Network& DialogServices::GetNetwork() const {
    return network ? *network : platform::LocalNetwork();
}

const std::string& DialogServices::GetSettingsPath() const {
    return settingsPath.empty() ? SettingsPath() : settingsPath;
}

ThreadStarter DialogServices::GetThreadStarter() const {
    return startThread ? startThread : ThreadStarter(StartDetachedThread);
}

}  // namespace varnix
