#include "share/share.h"

#include <atomic>
#include <cerrno>
#include <utility>

namespace varnix::share {

namespace {

// What a program that reaches no share over SMB answers for a path on one.
class NoRemote : public Share {
  public:
    Result Stat(const std::string&, struct stat&) override { return Refused(); }
    Result List(const std::string&, std::vector<Entry>&) override { return Refused(); }
    Result MakeFolder(const std::string&) override { return Refused(); }
    Result RemoveFile(const std::string&) override { return Refused(); }
    Result RemoveFolder(const std::string&) override { return Refused(); }
    Result RemoveTree(const std::string&) override { return Refused(); }
    Result OpenReader(const std::string&, std::unique_ptr<Reader>&, struct stat&) override {
        return Refused();
    }
    Result CreateExclusive(const std::string&, std::string_view) override { return Refused(); }
    Result WriteAtomic(const std::string&, std::string_view, bool) override { return Refused(); }
    Result RenameNoReplace(const std::string&, const std::string&) override { return Refused(); }
    Result NewFile(const std::string&, mode_t, Placing, std::unique_ptr<Writer>&) override {
        return Refused();
    }
    int FilesAtOnce() override { return 1; }
    std::string UnfitName(std::string_view) override { return {}; }

  private:
    static Result Refused() {
        // The last field is false because no user name or password would overcome this.
        return {EPROTONOSUPPORT, {"this program does not reach shares over SMB", {}, false}};
    }
};

std::atomic<Share*> gRemote{nullptr};

thread_local Refusal tRefusal;

}  // namespace

// Only the pointer is kept, so the share must outlive its use through ShareFor. Release here pairs
// with acquire there: a thread that sees the pointer sees the finished object.
void UseRemote(Share* share) { gRemote.store(share, std::memory_order_release); }

Share& ShareFor(std::string_view path) {
    if (path.size() > 6 && path.substr(0, 6) == "smb://") {
        if (Share* remote = gRemote.load(std::memory_order_acquire)) return *remote;
        static NoRemote none;
        return none;
    }
    return Local();
}

const Refusal& ThreadRefusal() { return tRefusal; }

void SetThreadRefusal(Refusal why) { tRefusal = std::move(why); }

CarriedRefusal::CarriedRefusal(Refusal why) : before_(std::exchange(tRefusal, std::move(why))) {}

CarriedRefusal::~CarriedRefusal() { tRefusal = std::move(before_); }

}  // namespace varnix::share
