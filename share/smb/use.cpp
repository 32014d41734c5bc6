// Compiled into each program that links the share over SMB (an interface
// source of its library), so that linking it is all a program does to reach
// shares over SMB.
#include "platform/network.h"
#include "share/smb/smb.h"

namespace {

const bool kUsed = [] {
    varnix::share::UseRemote(&varnix::platform::smb::TheShare());
    varnix::platform::UseSmbNetwork(&varnix::platform::SmbNetwork());
    return true;
}();

}  // namespace
