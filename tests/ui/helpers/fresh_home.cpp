// Every widget test program runs in a home of its own, made new for each run
// and removed at exit: Qt's file dialogs keep their last folder, history and
// view state in ~/.config/QtProject.conf, and what one run left there changed
// what the next run's dialogs showed. Set up before main, so before
// QApplication reads anything.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class FreshHome {
  public:
    FreshHome() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/varnix-ui-home.XXXXXX";
        if (!mkdtemp(pattern.data())) return;  // the inherited home stays; tests still run
        root_ = pattern;
        Set("HOME", root_);
        Set("XDG_CONFIG_HOME", root_ + "/.config");
        Set("XDG_DATA_HOME", root_ + "/.local/share");
        Set("XDG_CACHE_HOME", root_ + "/.cache");
        Set("XDG_STATE_HOME", root_ + "/.local/state");
        Set("VARNIX_REGISTRY", root_ + "/registry.ini");
        Set("VARNIX_NETWORK_ROOT", root_ + "/network");
    }
    ~FreshHome() {
        if (root_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    FreshHome(const FreshHome&) = delete;
    FreshHome& operator=(const FreshHome&) = delete;

  private:
    static void Set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

    std::string root_;
};

const FreshHome freshHome;

}  // namespace
