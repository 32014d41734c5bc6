#pragma once

#include <cstdint>
#include <span>

// The dialog templates of the window program, as data: every dialog and page is
// built from one of these by the dialog builder (res/dialog_builder.h).
// Positions and sizes are in dialog units of the template's font.

namespace varnix::res {

// A control without a number (a label or frame nobody addresses).
inline constexpr int kNoId = -1;

enum class ControlKind {
    StaticText,       // label; word-wrapped, left aligned unless a style says otherwise
    Edit,             // single-line edit, or multi-line with style::MultiLine
    PushButton,       //
    DefPushButton,    // the dialog's default button
    OwnerDrawButton,  // picture button drawn by its owner (a hover button)
    CheckBox,         // toggles itself when clicked
    RadioButton,      //
    GroupBox,         // a frame with a caption; holds no children, like its Windows namesake
    ComboBox,         // rect height is the height of the dropped list
    ListView,         // report view
    UpDown,           // spin arrows attached to a buddy edit
    Picture,          // static showing bitmap `resource` at its own size
    Icon,             // static showing icon `resource` (32 x 32)
    Frame,            // etched or sunken frame (style::Etched / style::Sunken)
};

// Control and dialog styles, as flags.
using Styles = std::uint32_t;
namespace style {
inline constexpr Styles None = 0;
// Any control.
inline constexpr Styles Hidden = 1u << 0;    // created without the visible style
inline constexpr Styles Disabled = 1u << 1;  //
inline constexpr Styles TabStop = 1u << 2;   //
inline constexpr Styles Border = 1u << 3;    //
// Static controls.
inline constexpr Styles Notify = 1u << 4;      // reports clicks to its parent
inline constexpr Styles Center = 1u << 5;      // centred text
inline constexpr Styles Right = 1u << 6;       // right-aligned text
inline constexpr Styles CenterVert = 1u << 7;  // content centred vertically
inline constexpr Styles Etched = 1u << 8;      // Frame: etched
inline constexpr Styles Sunken = 1u << 9;      // Frame: sunken
// Edit controls.
inline constexpr Styles MultiLine = 1u << 10;
inline constexpr Styles AutoHScroll = 1u << 11;
inline constexpr Styles ReadOnly = 1u << 12;
// Buttons.
inline constexpr Styles Bitmap = 1u << 13;  // owner-drawn bitmap button
inline constexpr Styles Flat = 1u << 14;    // flat group box
// Combo boxes.
inline constexpr Styles DropDown = 1u << 15;  // drop-down list with an edit field
inline constexpr Styles VScroll = 1u << 16;   //
// List views.
inline constexpr Styles Report = 1u << 17;
inline constexpr Styles SingleSel = 1u << 18;
inline constexpr Styles ShowSelAlways = 1u << 19;
inline constexpr Styles NoSortHeader = 1u << 20;  // headers are not clickable
inline constexpr Styles SortAscending = 1u << 21;
inline constexpr Styles AcceptFiles = 1u << 22;  // takes files dropped from the desktop
// Up-down controls.
inline constexpr Styles SetBuddyInt = 1u << 23;  // writes its number into the buddy
inline constexpr Styles ArrowKeys = 1u << 24;    // follows the arrow keys in the buddy
inline constexpr Styles AutoBuddy = 1u << 25;    // buddy: the control created just before
inline constexpr Styles AlignRight = 1u << 26;   // sits inside the buddy's right edge
}  // namespace style

namespace dialog_style {
inline constexpr Styles None = 0;
inline constexpr Styles Caption = 1u << 0;
inline constexpr Styles SysMenu = 1u << 1;
inline constexpr Styles MinimizeBox = 1u << 2;
inline constexpr Styles ModalFrame = 1u << 3;
inline constexpr Styles AppWindow = 1u << 4;  // shown in the task bar
inline constexpr Styles Child = 1u << 5;      // a page placed inside another dialog
inline constexpr Styles Hidden = 1u << 6;     // created without the visible style
inline constexpr Styles Disabled = 1u << 7;   // created disabled
}  // namespace dialog_style

struct DialogRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

struct ControlDef {
    int id = kNoId;
    ControlKind kind = ControlKind::StaticText;
    DialogRect rect;
    const char* text = "";  // template text (UTF-8), a placeholder where a string replaces it
    Styles styles = style::None;
    int resource = 0;                 // Picture / Icon: bitmap or icon number
    int textString = 0;               // string put on the control when its window opens; 0 = none
    const char* className = nullptr;  // the custom control class that takes it over, if any
};

struct DialogTemplate {
    int number = 0;
    const char* caption = "";  // template caption
    int captionString = 0;     // string that replaces the caption when the window opens; 0 = none
    int width = 0;             // client size in dialog units
    int height = 0;
    const char* fontFace = "MS Sans Serif";
    int fontPointSize = 8;
    Styles styles = dialog_style::None;
    std::span<const ControlDef> controls;  // in creation order (also the tooltip hit-test order)

    const ControlDef* Find(int id) const;
};

// nullptr when there is no such template.
const DialogTemplate* FindTemplate(int number);
// 100, 102, 129, 130, 131, 132, 139, 140, 141.
std::span<const DialogTemplate> AllTemplates();

}  // namespace varnix::res
