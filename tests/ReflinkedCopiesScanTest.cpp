// A home on btrfs holding a folder and its reflinked copy, scanned whole with
// the bundled recipes: the copy's blocks are counted in both folders, as du
// counts them, while the used space holds them once. The storage map says
// that copies share space instead of blaming changes, and keeps the space
// none of its figures holds (btrfs's own records, here) with its reason; the
// duplicate finder marks the reflinked set. The map is of the volume's own
// figures: the system facts of the scan are this machine's, of another file
// system.

#include "map/DiskMap.h"
#include "recipes/RuleStore.h"
#include "scan/ScannerEnvironment.h"
#include "testing/ChildProcess.h"
#include "testing/ReflinkedCopies.h"
#include "testing/TempDir.h"
#include "testing/WholeScan.h"
#include "timeline/SnapshotBuilder.h"
#include "timeline/TimelineEngine.h"
#include "tools/DuplicateScanner.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace korvane::reflinked_copies_scan_test {
namespace {

TEST(ReflinkedCopiesScanTest, theMapNamesCopiesThatShareSpaceAndKeepsWhatIsNotMeasured)
{
    const testing::TempDir dir;
    const std::string home = (dir / "home").string();
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return testing::makeHomeWithReflinkedCopy((dir / "home.img").string(), home).empty();
        },
        [&] {
            const ScannerEnvironment environment =
                testing::homeVolumeEnvironment(home, dir.makeFolder("root").string());
            auto rules = RuleStore::bundled();
            if (!rules) {
                return std::string("no recipes");
            }
            const auto coverageOf = [&]() -> std::optional<DiskMap::Coverage> {
                const ScanResult scan = testing::wholeScan(environment, rules->rules());
                auto snapshot = SnapshotBuilder::snapshot(scan, nullptr);
                if (!snapshot) {
                    return std::nullopt;
                }
                // The map of the home's volume alone: the system facts are
                // this machine's, measured on another file system.
                snapshot->system.reset();
                return DiskMap(
                           *snapshot, {}, TimelineEngine(rules->rules()),
                           [](DisplayGroup) { return std::string("group"); },
                           [](const std::string& id) { return id; }, std::nullopt)
                    .coverage();
            };
            const std::int64_t shared =
                testing::bytesSharedWith(home + "/Videos", home + "/Videos-copy");
            const auto withCopy = coverageOf();
            std::string out;
            for (const DuplicateGroup& group : DuplicateScanner().scan({home}).groups) {
                out += group.files.front().url.substr(home.size() + 1) +
                       (group.mayShareFileContent() ? " set shares its space\n" : " set apart\n");
            }
            // The same home without the copy: what no figure holds stays.
            if (std::system(("rm -rf '" + home + "/Videos-copy' && sync").c_str()) != 0) {
                return out + "could not remove the copy";
            }
            const auto withoutCopy = coverageOf();
            if (!withCopy || !withoutCopy) {
                return out + "no snapshot";
            }
            const std::string sentence =
                DiskMap::excessSentence(withCopy->excess, withCopy->sharedAgain);
            out += withCopy->sharedAgain == shared && shared > 3'000'000
                       ? "counted again as the copy shares\n"
                       : "counted again " + std::to_string(withCopy->sharedAgain) + " of " +
                             std::to_string(shared) + "\n";
            out += withCopy->excess == 0 ? "no change blamed\n"
                                         : "blames " + std::to_string(withCopy->excess) + "\n";
            out += sentence.find("copies that share their space") != std::string::npos &&
                           sentence.find("changed") == std::string::npos
                       ? "the line names the copies\n"
                       : "the line: " + sentence + "\n";
            const std::int64_t kept = withoutCopy->notMeasured;
            const std::int64_t left = withCopy->notMeasured;
            out += kept > 0 && left > 0 && std::llabs(left - kept) <= 1'048'576 &&
                           withCopy->reason == withoutCopy->reason
                       ? "what is not measured stays with its reason"
                       : "not measured " + std::to_string(left) + " where " + std::to_string(kept) +
                             " without the copy";
            return out;
        });
    ASSERT_TRUE(seen) << "no private mount namespace or loop device here";
    EXPECT_EQ(*seen, "Videos-copy/trip.mov set shares its space\n"
                     "counted again as the copy shares\n"
                     "no change blamed\n"
                     "the line names the copies\n"
                     "what is not measured stays with its reason");
}

} // namespace
} // namespace korvane::reflinked_copies_scan_test
