#pragma once

#include <memory>

#include "helpers/modal_answer.h"

namespace varnix::testing {

// Answers the next server list that opens: its row `row` is selected (none when
// row < 0) and Select pressed.
std::unique_ptr<ModalAnswer> SelectInServerList(int row);

}  // namespace varnix::testing
