// A home that is a btrfs volume of its own, scanned with the bundled
// recipes: the home's folders as the scan records them add up to what du
// gives the volume, a subvolume of the home among them, and each recipe's
// bytes come off the folder that holds what it found, so that each folder's
// own bytes are what du gives for the rest of it.

#include "recipes/RuleStore.h"
#include "scan/ScannerEnvironment.h"
#include "testing/ChildProcess.h"
#include "testing/DiskUsage.h"
#include "testing/LabelledBtrfsHome.h"
#include "testing/TempDir.h"
#include "testing/WholeScan.h"
#include "timeline/HomeFolders.h"
#include "timeline/SnapshotBuilder.h"
#include "timeline/TimelineEngine.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace korvane::home_volume_figures_test {
namespace {

namespace fs = std::filesystem;
constexpr std::int64_t MB = 1'000'000;

// The home (a btrfs volume, testing/LabelledBtrfsHome.h) and what lies in it:
//   .thunderbird/x.default/Mail/Local Folders/Inbox  Thunderbird's mail (a recipe's,
//   .thunderbird/x.default/prefs.js                  whose places also lie in
//                                                    ~/.var and ~/snap)
//   .var/app/org.example.App/cache/c                 an app's cache (a recipe's)
//   .var/app/org.example.App/data/d                  its data (no recipe's)
//   snap/firefox/common/.cache/c                     a snap's cache (a recipe's)
//   snap/firefox/common/profile/p                    its profile (no recipe's)
//   .cache/fontconfig/f                              an app's cache (a recipe's)
//   .local/share/Trash/{files/t, info/t.trashinfo}   the Trash
//   Archive/disk.img                                 in a subvolume of the home
//   Documents/report.pdf                             the user's own
TEST(HomeVolumeFiguresTest, theHomesFoldersAddUpToDuAndEachRecipeComesOffTheFolderHoldingIt)
{
    const testing::TempDir dir;
    const std::string home = (dir / "home").string();
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            if (!testing::makeBtrfsHomeVolume((dir / "home.img").string(), home).empty()) {
                return false;
            }
            const std::pair<const char*, std::int64_t> files[] = {
                {".thunderbird/x.default/Mail/Local Folders/Inbox", 3 * MB},
                {".thunderbird/x.default/prefs.js", 100'000},
                {".var/app/org.example.App/cache/c", 1 * MB},
                {".var/app/org.example.App/data/d", 4 * MB},
                {"snap/firefox/common/.cache/c", 1 * MB},
                {"snap/firefox/common/profile/p", 2 * MB},
                {".cache/fontconfig/f", 1 * MB},
                {".local/share/Trash/files/t", 2 * MB},
                {".local/share/Trash/info/t.trashinfo", 100},
                {"Archive/disk.img", 5 * MB},
                {"Documents/report.pdf", 1 * MB},
            };
            for (const auto& [path, bytes] : files) {
                if (!testing::allocateFile(home + "/" + path, bytes)) {
                    return false;
                }
            }
            return true;
        },
        [&] {
            const ScannerEnvironment environment =
                testing::homeVolumeEnvironment(home, dir.makeFolder("root").string());
            auto rules = RuleStore::bundled();
            if (!rules) {
                return std::string("no recipes");
            }
            const ScanResult scan = testing::wholeScan(environment, rules->rules());
            const auto snapshot = SnapshotBuilder::snapshot(scan, nullptr);
            if (!snapshot || !snapshot->folders) {
                return std::string("no folder sizes");
            }
            const TimelineEngine engine(rules->rules());
            const HomeFolders::Bytes tops = HomeFolders::topFolders(*snapshot);
            const HomeFolders::Bytes recipes =
                HomeFolders::recipeBytes(tops, *snapshot, engine.ruleTopFolders, std::nullopt);
            const HomeFolders::Bytes own =
                HomeFolders::ownBytes(tops, *snapshot, engine.ruleTopFolders, std::nullopt);
            const auto at = [](const HomeFolders::Bytes& bytes, const std::string& key) {
                const auto found = bytes.find(key);
                return found == bytes.end() ? std::int64_t{0} : found->second;
            };
            const auto du = [&](const std::string& path) {
                return testing::duBytes(home + "/" + path);
            };
            std::string out;
            const auto line = [&out](const std::string& what, std::int64_t measured,
                                     std::int64_t expected) {
                out += what + (measured == expected ? " du\n"
                                                    : " " + std::to_string(measured) + " of du " +
                                                          std::to_string(expected) + "\n");
            };
            // The subvolume is a folder of the home, measured whole.
            line("Archive", at(tops, "Archive"), du("Archive"));
            // Each recipe's bytes in the folder that holds its items, and the
            // rest of each folder its own.
            line(".thunderbird recipes", at(recipes, ".thunderbird"),
                 du(".thunderbird/x.default/Mail"));
            line(".thunderbird own", at(own, ".thunderbird"),
                 du(".thunderbird") - du(".thunderbird/x.default/Mail"));
            line(".var own", at(own, ".var"), du(".var") - du(".var/app/org.example.App/cache"));
            line("snap own", at(own, "snap"), du("snap") - du("snap/firefox/common/.cache"));
            line(".cache own", at(own, ".cache"), du(".cache") - du(".cache/fontconfig"));
            line("Documents own", at(own, "Documents"), du("Documents"));
            // Every byte of the volume in one place: the folders, the roots
            // measured apart from the folder holding them, and the Trash.
            std::int64_t blocks = scan.trashBytes.value_or(-1);
            for (const auto& [path, bytes] : tops) {
                blocks += bytes;
            }
            for (const char* root : {".local/share", ".local/state"}) {
                if (const auto found = snapshot->folders->bytes.find(root);
                    found != snapshot->folders->bytes.end()) {
                    blocks += found->second;
                }
            }
            const std::int64_t volume = testing::duBytes(home);
            const bool within = blocks <= volume && volume - blocks <= volume / 100;
            out += within ? "volume within 1%"
                          : "volume " + std::to_string(blocks) + " of du " + std::to_string(volume);
            return out;
        });
    ASSERT_TRUE(seen) << "no private mount namespace or loop device here";
    EXPECT_EQ(*seen, "Archive du\n"
                     ".thunderbird recipes du\n"
                     ".thunderbird own du\n"
                     ".var own du\n"
                     "snap own du\n"
                     ".cache own du\n"
                     "Documents own du\n"
                     "volume within 1%");
}

} // namespace
} // namespace korvane::home_volume_figures_test
