/*
 * Checks how SortHandedFiles turns a list of paths into one job: its type, the paths it takes and
 * those it refuses with a reason. Each row of the table is laid out on disk in a temporary folder
 * of its own, handed over as full paths, and compared with expected lists that get the same folder
 * put before them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "job/handed_files.h"
#include "temp_dir.h"

namespace varnix {
namespace {

using test::TempDir;

struct Case {
    const char* what;
    std::vector<std::string> names;  // below the folder; "dir/" is a folder
    // Empty lets the files decide, so two .iso files become a data job; a set type is kept, and
    // whatever does not fit it is refused.
    std::optional<JobType> asked;
    JobType type;
    std::vector<std::string> taken;
    std::vector<std::string> refused;  // names, each followed by its reason
};

TEST(HandedFiles, MakeTheJobTheirTypeTakesAndNameTheRest) {
    const Case cases[] = {
        {"sound files alone",
         {"a.wav", "b.MP3", "c.wma"},
         {},
         Audio,
         {"a.wav", "b.MP3", "c.wma"},
         {}},
        {"one image", {"disc.iso"}, {}, Image, {"disc.iso"}, {}},
        {"a .gi image", {"disc.GI"}, {}, Image, {"disc.GI"}, {}},
        {"two images are data", {"a.iso", "b.iso"}, {}, Data, {"a.iso", "b.iso"}, {}},
        {"sound and a text are data", {"a.wav", "notes.txt"}, {}, Data, {"a.wav", "notes.txt"}, {}},
        {"a folder is data", {"dir/"}, {}, Data, {"dir"}, {}},
        {"a folder named like a sound file is data", {"x.wav/"}, {}, Data, {"x.wav"}, {}},
        {"a missing file is named",
         {"a.txt", "gone.txt"},
         {},
         Data,
         {"a.txt"},
         {"gone.txt (not found)"}},
        {"audio asked",
         {"a.wav", "b.txt", "dir/"},
         Audio,
         Audio,
         {"a.wav"},
         {"b.txt (not a sound file (.wav, .wma or .mp3))",
          "dir (not a sound file (.wav, .wma or .mp3))"}},
        {"image asked",
         {"a.iso", "b.iso", "c.txt"},
         Image,
         Image,
         {"a.iso"},
         {"b.iso (an image job writes one disc image)", "c.txt (not a disc image (.iso or .gi))"}},
        {"data asked for sound files", {"a.wav"}, Data, Data, {"a.wav"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<std::string> paths;
        for (std::string name : c.names) {
            // The slash is cut off before the path is handed over: "x.wav/" arrives as x.wav, and
            // only the disk tells that it is a folder.
            if (name.ends_with('/')) {
                name.pop_back();
                std::filesystem::create_directories(dir / name);
            } else if (name.find("gone") == std::string::npos) {
                test::WriteFile(dir / name, "x");
            }
            // Reached for the "gone" name too, which was not created, so the list holds a path
            // with nothing behind it.
            paths.push_back(dir / name);
        }
        const HandedFiles handed = SortHandedFiles(paths, c.asked);
        EXPECT_EQ(handed.type, c.type);
        std::vector<std::string> taken, refused;
        for (const std::string& name : c.taken) taken.push_back(dir / name);
        // The reason travels inside the string, so this gives the full path followed by " (not
        // found)". Comparing vectors also fixes the order of the refusals.
        for (const std::string& name : c.refused) refused.push_back(dir / name);
        EXPECT_EQ(handed.taken, taken);
        EXPECT_EQ(handed.refused, refused);
    }
}

}  // namespace
}  // namespace varnix
