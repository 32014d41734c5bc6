#pragma once

#include "share/share.h"

// The local file system: folders of this machine, and mounted shares.
namespace varnix::share {

Share& Local();

}  // namespace varnix::share
