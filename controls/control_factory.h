#pragma once

class QWidget;

namespace varnix {

namespace res {
struct ControlDef;
}

// The control classes of this folder that templates name ("CHoverButton",
// "CHyperLink"), for the dialog builder's factory; nullptr for any other
// control, which the builder then makes itself.
QWidget* MakeCustomControl(const res::ControlDef& control, QWidget* parent);

}  // namespace varnix
