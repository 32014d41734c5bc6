/*
 * Holds the numbered interface texts in one constant table and finds them by number. A check at
 * compile time guards the ordering that the search depends on, so a misplaced entry stops the
 * build instead of failing at run time. SetTextFromStringTable passes its number through
 * LoadString and hands the result to the window, with a fixed error text in place of a missing
 * entry. The remaining functions need neither a lookup nor any call made beforehand, and nothing
 * here changes while the program runs.
 */
#include "res/strings.h"

#include <QWidget>
#include <algorithm>

#include "res/dialog_builder.h"

namespace varnix::res {

namespace {

// Ordered by number (LoadString searches it by halves).
constexpr StringEntry kStrings[] = {
    {2, "Closes the dialog without setting any options."},
    {101, "&About VarnixClient..."},
    {102, "Use merge file &with SureThing"},
    {103, "Enable Client No&tification"},
    {106, "Files/Folders:"},
    {107, "Tracks:"},
    {1001, "The job will be sent to the server."},
    {1002, "Allows you to select the number of copies to create."},
    {1003, "Allows you to select the number of copies to create."},
    {1004, "Uses a standard Surething template, with the text entered here, as the print file."},
    {1005, "Sets the priority of the job (0 = highest priority)."},
    {1006, "Sets the priority of the job (0 = highest priority)."},
    {1007, "Launches SureThing CD labeling software."},
    {1008, "Allows you to save your Varnix job as a .qjb file."},
    {1010, "Preselected job id, we recommend updating with your own id."},
    {1011,
     "If set, the data that gets transfered to the server will be removed when the job is "
     "completed."},
    {1012, "Selects the file system type for a data job."},
    {1013, "If set, all files time/date will be set to the time/date burned."},
    {1016, "If set, the disc will be closed after burning (Data and Audio jobs)."},
    {1017,
     "Sets the optimal burn speed, however the drive on the server will dictate the actual burn "
     "speed.  It will choose the speed that is closest to your desired value without going over."},
    {1018,
     "Data burned on the disc will be verified.  This option is \n only valid on Data and "
     "Image jobs."},
    {1019, "If set, discs will be rejected if they are not  blank."},
    {1020, "These options will remain set as long as the application is open."},
    {1021, "Allows you to set advanced options for your job."},
    {1022, "Enables DVD burning.  Note a DVD drive must be present on the server."},
    {1023, "The volume name is only valid on data jobs."},
    {1027, "Allows the user to find all servers and to change the current server."},
    {1028, "Current server that all jobs wil be sent to."},
    {1031, "Retrieves the status of the current server."},
    {1046, "Aborts the job selected in the \"Recent Jobs\" list box, if the job is still active."},
    {1053, "Browse for a printer specific (.PRN) or a Surething (.STD) file."},
    {1060, "Jobs that reside on the current server."},
    {1061,
     "The estimated size of your data on a disc.  A standard CD holds 650MB of data, while a "
     "standard DVD holds 4.7GB of data."},
    {1062,
     "Drag/Copy/Browse the files that you want burned.  Right click to enable the Copy and "
     "Browse utilites."},
    {1101, "Go back to the previous page."},
    {1103, "A data job is used to write data from the hard disc to a CD/DVD."},
    {1104, "An image job is used to write a pre-create disc image (.iso, .gi, etc) to a CD/DVD."},
    {1105, "An audio job is used to write audio files (.wma, .wav, .mp3) to a CD/DVD."},
    {1106,
     "A print only job is used to print an image onto a CD/DVD without recording on the disc."},
    {1107, "Go to the next page."},
    {1117, "Allows you to open a previously saved Varnix job (.qjb file)."},
    {1123, "Begin a new job."},
    {1124, "Sends a print only job to the server."},
    {1125, "Select a job name other than the default..."},
    {1126, "Select the priority and number of copies to produce..."},
    {1127, "And click \"Print\"!"},
    {1128, "And click \"Burn\"!"},
    {1129, "&Job Name:"},
    {1130, "Pr&iority:"},
    {1131, "&Copies:"},
    {1132, "S&elect a Surething, PRN, or Image file .."},
    {1133, "Or"},
    {1134, "Insert &text to be printed with a standard template..."},
    {1135, "Printing Options..."},
    {1136, "Browse for an &Image (.iso or .gi) file:"},
    {1137,
     "Drag and Drop the &files you wish to burn as a data disc.  Right click in the box to "
     "Copy/Paste or Browse to file to add."},
    {1138,
     "Drag and Drop the &audio files (.wma, .wav, or .mp3) you wish to burn as an audio disc.  "
     "Right click in the box to Copy/Paste or Browse to files to add."},
    {1139, "Size of Data:"},
    {1140, "Drive S&pace:"},
    {1142, "Current S&tatus:"},
    {1143, "Time S&ubmitted:"},
    {1144, "Time Sta&rted:"},
    {1145, "Time Co&mpleted:"},
    {1146, "Jobs A&head:"},
    {1147, "&Discs Ahead:"},
    {1148, "Discs R&emaining"},
    {1149, "&Good Discs:"},
    {1150, "&Bad Discs:"},
    {1151, "Server"},
    {1152, "Vol&ume Name:"},
    {1153, "&Burn Speed:"},
    {1154, "&DVD"},
    {1155, "C&lose Disc"},
    {1156, "Delete &Folder"},
    {1157, "&Reject if not blank"},
    {1158, "&Verify Disc"},
    {1159, "Data Image Options"},
    {1160, "File S&ystem"},
    {1161, "Set &Now"},
    {1162, "&Mode 2"},
    {1163, "Session &At Once"},
    {1164, "F&ind Server..."},
    {1165, "&Cancel"},
    {1166, "&Set"},
    {1167, "Browse..."},
    {1168, "&Close"},
    {1169, "Server &Log..."},
    {1170, "&Abort"},
    {1171, "Server"},
    {1172, "Choose your job type..."},
    {1173, "Add your files to the job..."},
    {1174, "Add a print file to the job..."},
    {1175, "Burn!"},
    {1176, "Print!"},
    {1177, "Advanced Job Options..."},
    {1178, "Status of Current Server..."},
    {1179, "Search for Server..."},
    {1180, "Select a Server..."},
    {1182, "Varnix Servers &Available..."},
    {1183, "&Select"},
    {1184, "&Cancel"},
    {1185, "Searching for Varnix Servers......."},
    {1186, "This may take a few minutes."},
    {1187, "Or"},
    {1188, "Design a Surething label..."},
    {1190, "Launch the about box to visit Corvane's website or to get product support."},
};

// Compares each entry with the one before it, so the loop starts at 1 and a single entry passes.
// Equal numbers fail as well as falling ones: a search stops at the first of two equal entries,
// and the second could never be found.
constexpr bool Sorted() {
    for (std::size_t i = 1; i < std::size(kStrings); ++i) {
        if (kStrings[i - 1].number >= kStrings[i].number) return false;
    }
    return true;
}
// A new entry has to go in at its numeric place, or the build stops here: 1009, for instance,
// would belong between 1008 and 1010.
static_assert(Sorted(), "the string table must be ordered by number, without repeats");

}  // namespace

// Searches by halves for the first entry whose number is not below the one asked for, then checks
// that it really is that number. Asking for 1009 lands on 1010, which differs, so the entry counts
// as missing.
QString LoadString(int number, bool* ok) {
    const auto* end = std::end(kStrings);
    const auto* it = std::lower_bound(std::begin(kStrings), end, number,
                                      [](const StringEntry& e, int n) { return e.number < n; });
    // The end test must come first: a number above the last entry, such as 1191, gives `end`,
    // which may not be read.
    const bool found = it != end && it->number == number;
    // Written on success and on failure alike, so the caller's flag need not be set beforehand; a
    // caller that does not care passes null.
    if (ok) *ok = found;
    if (!found) return {};
    // The cut is made after decoding, so it counts QString's UTF-16 units and not UTF-8 bytes, and
    // cannot split a UTF-8 sequence. A shorter text comes back whole.
    return QString::fromUtf8(it->text).left(kMaxStringLength);
}

void SetTextFromStringTable(int number, QWidget* window) {
    if (!window) return;
    bool ok = false;
    QString text = LoadString(number, &ok);
    // The flag decides here, not an empty text, so an entry that is present but empty would be
    // shown as it is.
    SetWindowText(window, ok ? text : QStringLiteral("Error Loading String"));
}

// Drops a marker and copies the character after it without looking at it. In "R&&D" the first & is
// skipped, the second is copied and the loop goes on at D, which gives "R&D"; testing the second &
// again would lose it.
QString WithoutMnemonic(const QString& text) {
    QString shown;
    // The result is never longer than the text, so one reservation is enough.
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An & at the very end has nothing to mark and is kept: "Save&" stays "Save&". The bound
        // also keeps the step forward from running past the text.
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

// A view of the constant table, not a copy; it stays valid for as long as the program runs.
std::span<const StringEntry> StringTable() { return kStrings; }

QString ApplicationTitle() { return QStringLiteral("VarnixClient"); }

}  // namespace varnix::res
