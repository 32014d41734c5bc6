#pragma once

#include <QWidget>

#include "res/templates.h"

// What the dialog builder's parts keep on the widgets they make, and what one
// part asks of another; for res/ only.
namespace varnix::res::built {

inline constexpr char kIdProperty[] = "varnixControlId";
inline constexpr char kOrderProperty[] = "varnixCreationOrder";
inline constexpr char kDefProperty[] = "varnixControlDef";
inline constexpr char kTemplateProperty[] = "varnixTemplate";
inline constexpr char kNextOrderProperty[] = "varnixNextOrder";
inline constexpr char kUnitsXProperty[] = "varnixUnitsX";
inline constexpr char kUnitsYProperty[] = "varnixUnitsY";
inline constexpr char kLabelProperty[] = "varnixLabel";        // on a control: the label naming it
inline constexpr char kLabelledProperty[] = "varnixLabelled";  // on a label: the controls it names
inline constexpr char kPlacedProperty[] = "varnixPlacedRect";  // the rectangle the template gives
inline constexpr char kDrawnWordsProperty[] = "varnixDrawnWords";  // a picture button's words

// Links a control without a caption of its own to the label before it.
void LinkLabel(QWidget* window, QWidget* control, const ControlDef& c);
void LinkLabelsAfter(QWidget* window);
void UpdateAccessibleName(QWidget* control);
void UpdateAccessibleNames(QWidget* w);

}  // namespace varnix::res::built
