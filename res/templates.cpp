/*
 * Defines the dialogs and pages as constant tables and finds them by number. Each control array
 * lists one window's controls in creation order, and kTemplates ties each array to a number,
 * caption, size, font and window styles. A caller gets a template from FindTemplate or walks
 * AllTemplates, then reads its controls span or asks its Find for one control. Nothing here is
 * built or changed at run time, so the returned pointers and spans stay valid for the life of the
 * program. Rows are filled by position, so reordering the fields of ControlDef or DialogTemplate
 * would shift values into the wrong members.
 */
#include "res/templates.h"

namespace varnix::res {

namespace {

using K = ControlKind;
namespace s = style;
namespace d = dialog_style;

// For plain push buttons. The default button of a dialog gets the same bits, because its role
// comes from the kind DefPushButton and not from a style. Rows that give no styles at all fall
// back to None, which keeps labels and group boxes out of the tab order.
constexpr Styles kButton = s::TabStop;
// Goes with the kind OwnerDrawButton and the class name CHoverButton. The three are set separately
// in a row, so a new picture button needs all of them. As className is the last field, such a row
// must also spell out resource and textString, usually as 0, 0.
constexpr Styles kPicButton = s::Bitmap | s::TabStop;
// Has the same value as kButton, so the kind alone tells a check box from a push button. A bit
// added here reaches the check boxes only.
constexpr Styles kCheck = s::TabStop;
// The base for edits, to which rows add what they need. For example, s::ReadOnly | kEdit in the
// print page is 4096 + 2048 + 8 + 4 = 6156. Multi-line edits are built the same way and therefore
// carry AutoHScroll as well.
constexpr Styles kEdit = s::AutoHScroll | s::Border | s::TabStop;
// For these rows the rectangle may run past the dialog's bottom edge. Combo 1012 starts at y 119
// with height 109 and so ends at 228, though its dialog is 211 high. That is no layout error, as
// the height counts the dropped list.
constexpr Styles kCombo = s::DropDown | s::VScroll | s::TabStop;
// Shared by the server list and the job list. The files page list spells out its own set instead,
// because it leaves out SingleSel and adds SortAscending and AcceptFiles. A change here does not
// reach it.
constexpr Styles kReport =
    s::Report | s::SingleSel | s::ShowSelAlways | s::NoSortHeader | s::Border | s::TabStop;
// AutoBuddy makes row order matter: a row put between edit 1005 and arrows 1006 would become the
// buddy in the edit's place. AlignRight means the arrows' own x is not where they end up. Arrows
// 1006 are listed at x 85, left of the edit, which spans 99 to 134, yet they belong inside its
// right edge.
constexpr Styles kSpin = s::SetBuddyInt | s::ArrowKeys | s::AutoBuddy | s::AlignRight;

// About box.
constexpr ControlDef kAbout[] = {
    {kNoId, K::Icon, {11, 17, 21, 20}, "", s::None, 128},
    // One version everywhere: the package's.
    {1200, K::StaticText, {40, 15, 137, 10}, "Varnix Client - Version " VARNIX_VERSION},
    {kNoId, K::StaticText, {40, 28, 126, 8}, "Disc publishing for the Varnix Server"},
    {1, K::DefPushButton, {247, 7, 50, 14}, "&OK", kButton},
    {1199, K::StaticText, {40, 40, 67, 12}, "http://www.corvane.com/", s::None, 0, 0, "CHyperLink"},
    {kNoId, K::GroupBox, {7, 56, 290, 46}, "Support"},
    {kNoId, K::StaticText, {13, 69, 64, 11}, "Tech Support URL:"},
    {1201,
     K::StaticText,
     {93, 69, 196, 11},
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
     s::None,
     0,
     0,
     "CHyperLink"},
    {kNoId, K::StaticText, {13, 82, 73, 11}, "Product Manuals URL:"},
    {1202,
     K::StaticText,
     {93, 82, 198, 11},
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
     s::None,
     0,
     0,
     "CHyperLink"},
};

// Wizard. The two group boxes come after the controls they frame, so that those
// controls answer the tooltip hit test.
constexpr ControlDef kWizard[] = {
    {kNoId, K::Picture, {39, 12, 43, 12}, "", s::None, 216},
    {1028, K::StaticText, {102, 23, 98, 10}, ""},
    {1031,
     K::OwnerDrawButton,
     {264, 12, 62, 25},
     "Get Status...",
     kPicButton,
     0,
     0,
     "CHoverButton"},
    {1147, K::GroupBox, {33, 13, 234, 23}, "Server", s::Flat, 0, 1171},
    {1191, K::Frame, {17, 41, 324, 202}, "", s::Sunken | s::Hidden},
    {1103, K::OwnerDrawButton, {29, 55, 93, 38}, "Data", kPicButton, 0, 0, "CHoverButton"},
    {1105, K::OwnerDrawButton, {233, 55, 93, 38}, "Audio", kPicButton, 0, 0, "CHoverButton"},
    {1104, K::OwnerDrawButton, {122, 110, 93, 38}, "Image", kPicButton, 0, 0, "CHoverButton"},
    {1106, K::OwnerDrawButton, {22, 163, 93, 38}, "Print Only", kPicButton, 0, 0, "CHoverButton"},
    {1117, K::OwnerDrawButton, {233, 163, 93, 38}, "Load Job...", kPicButton, 0, 0, "CHoverButton"},
    {1153, K::Picture, {36, 93, 65, 15}, "", s::None, 210},
    {1195, K::Picture, {241, 93, 71, 14}, "", s::None, 211},
    {1196, K::Picture, {133, 148, 98, 18}, "", s::None, 212},
    {1198, K::Picture, {36, 201, 98, 18}, "", s::None, 213},
    {1197, K::Picture, {238, 201, 72, 15}, "", s::None, 214},
    {1194, K::StaticText, {38, 108, 93, 24}, "Data", s::Hidden, 0, 1103},
    {1113, K::StaticText, {244, 108, 93, 24}, "Audio", s::Hidden, 0, 1105},
    {1159, K::StaticText, {137, 163, 93, 24}, "Image", s::Hidden, 0, 1104},
    {1193, K::StaticText, {38, 217, 93, 24}, "Print Only", s::Hidden, 0, 1106},
    {1192, K::StaticText, {241, 217, 93, 24}, "Load Job", s::Hidden, 0, 1117},
    {1190, K::Picture, {263, 245, 87, 23}, "", s::Notify, 218},
    {1120, K::Frame, {33, 55, 293, 177}, "", s::Etched | s::Hidden},
    {1101, K::OwnerDrawButton, {37, 239, 60, 25}, "Back", kPicButton, 0, 0, "CHoverButton"},
    {1021,
     K::OwnerDrawButton,
     {112, 239, 60, 25},
     "Advanced Job Options...",
     kPicButton,
     0,
     0,
     "CHoverButton"},
    {1123,
     K::OwnerDrawButton,
     {187, 239, 60, 25},
     "Start Over...",
     kPicButton,
     0,
     0,
     "CHoverButton"},
    {1107, K::OwnerDrawButton, {262, 239, 60, 25}, "Next", kPicButton, 0, 0, "CHoverButton"},
    {1122, K::GroupBox, {33, 230, 293, 38}, ""},
};

// Advanced job options.
constexpr ControlDef kOptions[] = {
    {1020, K::DefPushButton, {127, 186, 50, 14}, "Set", kButton, 0, 1166},
    {2, K::PushButton, {190, 186, 50, 14}, "Cancel", kButton, 0, 1165},
    {1011, K::CheckBox, {49, 114, 86, 12}, "Delete Folder", kCheck, 0, 1156},
    // Narrower than the group box around it, whose border it would cover.
    {1012, K::ComboBox, {223, 119, 102, 109}, "", kCombo},
    {1067, K::StaticText, {169, 123, 40, 9}, "File System", s::None, 0, 1160},
    {1013, K::CheckBox, {168, 135, 82, 14}, "Set Now", kCheck, 0, 1161},
    {1066, K::GroupBox, {161, 109, 169, 66}, "Data Image Options", s::None, 0, 1159},
    {1014, K::CheckBox, {167, 146, 75, 13}, "Mode 2", kCheck, 0, 1162},
    {1015, K::CheckBox, {168, 158, 76, 12}, "Session At Once", kCheck, 0, 1163},
    {1016, K::CheckBox, {49, 98, 68, 14}, "Close Disc", kCheck, 0, 1155},
    {1017, K::ComboBox, {235, 78, 87, 131}, "", kCombo},
    {1068, K::StaticText, {173, 80, 54, 10}, "Burn Speed:", s::None, 0, 1153},
    {1018, K::CheckBox, {49, 142, 86, 12}, "Verify Disc", kCheck, 0, 1158},
    {1019, K::CheckBox, {49, 128, 86, 12}, "Reject if not blank", kCheck, 0, 1157},
    {1022, K::CheckBox, {49, 85, 76, 11}, "DVD", kCheck, 0, 1154},
    {1030, K::StaticText, {105, 36, 113, 9}, ""},
    {1027, K::PushButton, {265, 30, 65, 17}, "Find Server...", kButton, 0, 1164},
    {1147, K::GroupBox, {61, 25, 204, 23}, "Server", s::None, 0, 1151},
    {1023, K::Edit, {235, 60, 86, 14}, "", kEdit},
    {1065, K::StaticText, {173, 62, 59, 9}, "Volume Name:", s::None, 0, 1152},
    {1175, K::CheckBox, {49, 73, 116, 10}, "Enable Client Notification", kCheck, 0, 103},
    {1176, K::CheckBox, {49, 61, 117, 10}, "Use merge file with SureThing", kCheck, 0, 102},
    {1188, K::PushButton, {66, 35, 38, 10}, "Br&owse...", kButton},
};

// Server list.
constexpr ControlDef kServerList[] = {
    {1026, K::DefPushButton, {110, 104, 50, 14}, "Select", kButton, 0, 1183},
    {2, K::PushButton, {172, 104, 50, 14}, "Cancel", kButton, 0, 1184},
    {1148, K::StaticText, {7, 9, 92, 12}, "Varnix Servers Available...", s::None, 0, 1182},
    {1063, K::ListView, {13, 22, 307, 78}, "", kReport},
};

// Search in progress.
constexpr ControlDef kSearch[] = {
    {1149, K::StaticText, {7, 7, 153, 11}, "Searching for Varnix Servers.......", s::None, 0, 1185},
    {1150, K::StaticText, {28, 24, 145, 13}, "This may take a few minutes.", s::None, 0, 1186},
};

// Status of the current server.
constexpr ControlDef kStatus[] = {
    {2, K::DefPushButton, {184, 273, 50, 13}, "Close", kButton, 0, 1168},
    {1033, K::GroupBox, {17, 170, 334, 95}, "Job:"},
    {1138, K::StaticText, {31, 183, 49, 13}, "Current Status:", s::None, 0, 1142},
    {1142, K::StaticText, {247, 181, 48, 13}, "Jobs Ahead:", s::None, 0, 1146},
    {1143, K::StaticText, {247, 194, 48, 13}, "Discs Ahead:", s::None, 0, 1147},
    {1145, K::StaticText, {247, 220, 43, 13}, "Good Discs:", s::None, 0, 1149},
    {1144, K::StaticText, {247, 207, 56, 13}, "Discs Remaining", s::None, 0, 1148},
    {1146, K::StaticText, {247, 233, 42, 10}, "Bad Discs:", s::None, 0, 1150},
    {1034, K::StaticText, {317, 180, 23, 13}, "0"},
    {1035, K::StaticText, {317, 194, 22, 10}, "0"},
    {1036, K::StaticText, {317, 220, 24, 9}, "0"},
    {1037, K::StaticText, {317, 207, 23, 10}, "0"},
    {1038, K::StaticText, {317, 233, 20, 13}, "0"},
    {1140, K::StaticText, {31, 215, 47, 9}, "Time Started:", s::None, 0, 1144},
    {1139, K::StaticText, {31, 201, 53, 13}, "Time Submitted:", s::None, 0, 1143},
    {1040, K::StaticText, {91, 183, 119, 18}, ""},
    {1041, K::StaticText, {91, 201, 115, 13}, ""},
    {1042, K::StaticText, {91, 215, 113, 10}, ""},
    {1029, K::StaticText, {47, 39, 141, 9}, ""},
    {1043, K::GroupBox, {19, 11, 276, 42}, "Server"},
    {1141, K::StaticText, {31, 229, 57, 9}, "Time Completed:", s::None, 0, 1145},
    {1044, K::StaticText, {91, 229, 107, 9}, ""},
    {1136, K::StaticText, {192, 38, 59, 12}, "Drive Space:", s::None, 0, 1140},
    {1057, K::StaticText, {253, 38, 34, 12}, "0 MB"},
    {1046, K::PushButton, {319, 95, 36, 14}, "Abort", kButton, 0, 1170},
    {1119, K::PushButton, {134, 273, 50, 13}, "Server Log...", kButton, 0, 1169},
    {1027, K::PushButton, {295, 15, 53, 18}, "Find Server...", kButton, 0, 1164},
    {1060, K::ListView, {25, 95, 294, 53}, "", kReport},
    {1050, K::PushButton, {39, 25, 38, 11}, "Br&owse...", kButton},
    {1184, K::StaticText, {80, 26, 212, 8}, ""},
    {kNoId, K::GroupBox, {18, 65, 344, 94}, "Jobs"},
    {1186, K::ComboBox, {25, 79, 122, 51}, "", kCombo},
};

// Files page.
constexpr ControlDef kFilesPage[] = {
    {1111, K::StaticText, {13, 2, 291, 19}, "IDS_ST2_DATA_TEXT"},
    {1062,
     K::ListView,
     {0, 21, 304, 140},
     "",
     s::Report | s::ShowSelAlways | s::SortAscending | s::NoSortHeader | s::Border | s::TabStop |
         s::AcceptFiles,
     0,
     0,
     "CDropListCtrl"},
    {1109, K::Edit, {1, 22, 251, 15}, "", s::MultiLine | kEdit},
    {1110, K::PushButton, {263, 22, 41, 17}, "B&rowse...", kButton},
    // Wide enough that their captions keep off their edges.
    {1174, K::PushButton, {0, 162, 62, 13}, "Move Track &Up...", kButton},
    {1175, K::PushButton, {62, 162, 70, 13}, "Move Track &Down...", kButton},
    {1189, K::StaticText, {133, 164, 46, 11}, "Files/Folders:", s::None, 0, 106},
    {1190, K::StaticText, {178, 164, 29, 10}, "0"},
    {1064, K::StaticText, {215, 164, 44, 9}, "Size of Data:", s::None, 0, 1139},
    {1061, K::StaticText, {259, 164, 43, 10}, "0 MB"},
};

// Print page. The group box frames the whole page and comes last, so that the
// controls inside it answer the tooltip hit test.
constexpr ControlDef kPrintPage[] = {
    {1188, K::StaticText, {10, 14, 89, 12}, "Design a Surething label...", s::None, 0, 1188},
    {1007,
     K::OwnerDrawButton,
     {101, 4, 64, 24},
     "Open Surething",
     kPicButton,
     0,
     0,
     "CHoverButton"},
    {1136, K::StaticText, {89, 41, 57, 9}, "Or", s::None, 0, 1187},
    {1131,
     K::StaticText,
     {11, 62, 133, 13},
     "Select a Surething, PRN, or Image file ..",
     s::None,
     0,
     1132},
    {1052, K::Edit, {21, 80, 168, 14}, "", s::ReadOnly | kEdit},
    {1053, K::OwnerDrawButton, {189, 71, 65, 33}, "Browse...", kPicButton, 0, 1167, "CHoverButton"},
    {1133, K::StaticText, {92, 105, 59, 9}, "Or", s::None, 0, 1133},
    {1132,
     K::StaticText,
     {14, 124, 171, 12},
     "Insert text to be printed with a standard template...",
     s::None,
     0,
     1134},
    {1004, K::Edit, {24, 138, 237, 29}, "", s::MultiLine | kEdit},
    {1134, K::GroupBox, {0, 0, 294, 177}, "Printing Options...", s::None, 0, 1135},
};

// Submit page. Each edit comes just before its spin arrows, which take it as buddy.
constexpr ControlDef kSubmitPage[] = {
    {1125,
     K::StaticText,
     {74, 21, 169, 10},
     "Select a job name other than the default...",
     s::None,
     0,
     1125},
    {1126, K::StaticText, {32, 40, 41, 14}, "Job Name:", s::None, 0, 1129},
    {1010, K::Edit, {80, 38, 111, 15}, "", kEdit},
    {1008, K::OwnerDrawButton, {191, 30, 70, 31}, "Save...", kPicButton, 0, 0, "CHoverButton"},
    {1127,
     K::StaticText,
     {49, 63, 178, 10},
     "Select the priority and number of copies to produce...",
     s::None,
     0,
     1126},
    {1128, K::StaticText, {55, 85, 26, 11}, "Priority:", s::None, 0, 1130},
    {1005, K::Edit, {99, 83, 35, 16}, "", kEdit},
    {1006, K::UpDown, {85, 83, 11, 15}, "", kSpin},
    {1129, K::StaticText, {145, 85, 27, 10}, "Copies:", s::None, 0, 1131},
    {1002, K::Edit, {187, 83, 35, 16}, "", kEdit},
    {1003, K::UpDown, {177, 83, 11, 15}, "", kSpin},
    {1130, K::StaticText, {110, 110, 101, 10}, "And click \"Burn\"!", s::None, 0, 1128},
    {1001, K::OwnerDrawButton, {95, 129, 87, 26}, "Go...", kPicButton, 0, 0, "CHoverButton"},
    {1124, K::OwnerDrawButton, {95, 128, 87, 26}, "Print", kPicButton, 0, 0, "CHoverButton"},
};

// Pages start hidden and disabled, so whoever hosts one must both show and enable it. Dialog flags
// and control flags share the type Styles but not their meanings: d::Child is bit 5, which among
// control styles is Center, and d::Hidden is bit 6, which is Right there. The compiler accepts a
// mix-up, so use only d:: values in this field.
constexpr Styles kPage = d::Child | d::Hidden | d::Disabled;

// Each row gives number, caption, caption string, width, height, font face, point size, styles and
// controls. In the row for 129, 1177 is the string that replaces the caption and 392 x 211 is the
// size. The array at the end converts to a span that takes its length from the array, so adding a
// control needs no count changed here. The span only refers to the array, which must therefore
// have static storage. Keep the numbers unique, since a lookup stops at the first match.
const DialogTemplate kTemplates[] = {
    {100, "About VarnixClient", 0, 304, 121, "MS Sans Serif", 8,
     d::Caption | d::SysMenu | d::ModalFrame, kAbout},
    {102, "VarnixClient", 0, 360, 275, "MS Sans Serif", 8,
     d::Caption | d::SysMenu | d::MinimizeBox | d::AppWindow, kWizard},
    {129, "Advanced Job Options...", 1177, 392, 211, "MS Sans Serif", 8,
     d::Caption | d::SysMenu | d::ModalFrame, kOptions},
    {130, "Select a Server...", 1180, 333, 125, "MS Sans Serif", 8,
     d::Caption | d::SysMenu | d::ModalFrame, kServerList},
    {131, "Search for Server...", 1179, 186, 81, "MS Sans Serif", 8, d::Caption | d::ModalFrame,
     kSearch},
    {132, "Status of Current Server...", 1178, 367, 292, "MS Sans Serif", 8,
     d::Caption | d::SysMenu | d::MinimizeBox, kStatus},
    {139, "", 0, 308, 177, "MS Sans Serif", 8, kPage, kFilesPage},
    {140, "", 0, 294, 177, "MS Sans Serif", 8, kPage, kPrintPage},
    {141, "", 0, 294, 177, "MS Sans Serif", 8, kPage, kSubmitPage},
};

}  // namespace

// Control numbers are unique only within one template, which is why the search belongs to the
// template and not to the whole table. Number 1175 is a check box in template 129 but a push
// button in 139, and 1188 is a button in 129 but a label in 140. The result points into the
// constant array, so the caller must not free it.
const ControlDef* DialogTemplate::Find(int id) const {
    // kNoId is shared by several rows, so it identifies none of them. Without this test, asking
    // template 100 for -1 would return its icon, simply because that is the first unnumbered row.
    if (id == kNoId) return nullptr;
    // A plain scan in creation order, with no sorting assumed. If a number were used twice in one
    // template, the earlier row would win and the later one could not be reached this way. An
    // empty span skips the loop and ends in nullptr.
    for (const ControlDef& c : controls) {
        // c has to be a reference, because its address is returned. With a copy, the pointer would
        // dangle as soon as the loop moved on.
        if (c.id == id) return &c;
    }
    // Reached for a number that this template lacks, even if another template has it. Callers must
    // test the result before using it.
    return nullptr;
}

// The first step of a lookup: FindTemplate(129)->Find(1012) leads to the file system combo box.
// Chaining the calls like this is fine only for a number known to be in the table, since an
// unknown one gives nullptr here.
const DialogTemplate* FindTemplate(int number) {
    // The rows happen to be in ascending order, but the scan does not depend on it, so a new
    // template may go anywhere. Its place does decide when AllTemplates yields it.
    for (const DialogTemplate& t : kTemplates) {
        // The address of the table's own row, so repeated calls with one number return the same
        // pointer.
        if (t.number == number) return &t;
    }
    // Numbers in the gaps end here, such as 101 or 133 to 138.
    return nullptr;
}

// A view of the table and not a copy, in the order of its rows. Its length follows the array, so a
// new row shows up here, and in loops over the result, without further changes.
std::span<const DialogTemplate> AllTemplates() { return kTemplates; }

}  // namespace varnix::res
