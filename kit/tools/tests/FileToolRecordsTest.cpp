/*
 * Checks the plain records that the file tools return: sums over groups of copies, the test for a
 * successful removal, and the exact English sentences shown for refusals and risky locations. The
 * records are built by hand with aggregate initialisers, so the order of their fields matters
 * here, and no file is read for them. Volume names come from a fake passed to the explanation
 * function, except for one check that leaves the argument out and so matches only the end of the
 * sentence.
 */
#include "system/VolumeInspecting.h"
#include "testing/EnglishTexts.h"
#include "tools/DuplicateLocationRisk.h"
#include "tools/DuplicateRemovalOutcome.h"
#include "tools/DuplicateScanResult.h"

#include <gtest/gtest.h>
#include <limits>

namespace korvane::file_tool_records_test {
namespace {

// Runs at static initialisation, before the tests start. GoogleTest takes ownership of the
// environment, so it must not be deleted here.
[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new testing::EnglishTexts);

// Both size fields get the same value, so a sum comes out the same whichever one it reads. Zero
// copies gives a group with no files.
DuplicateGroup groupOf(int copies, std::int64_t bytes)
{
    DuplicateGroup group{"g", {}};
    for (int i = 0; i < copies; ++i) {
        group.files.push_back({"/f" + std::to_string(i), bytes, bytes, std::nullopt, false});
    }
    return group;
}

TEST(FileToolRecordsTest, repeatedContentBytes)
{
    DuplicateScanResult result;
    EXPECT_EQ(result.repeatedContentBytes(), 0);
    result.groups = {groupOf(3, 10'000'000), groupOf(2, 500), groupOf(0, 0)};
    // One copy of each group is not counted: 2 × 10,000,000 + 1 × 500, and nothing for the empty
    // group.
    EXPECT_EQ(result.repeatedContentBytes(), 20'000'500);
    // Each copy is 2^62 bytes, so the two extra ones make 2^63, one more than the type holds. The
    // sum must stop at the maximum instead of wrapping to a negative number.
    result.groups = {groupOf(3, std::numeric_limits<std::int64_t>::max() / 2 + 1)};
    EXPECT_EQ(result.repeatedContentBytes(), std::numeric_limits<std::int64_t>::max());
}

TEST(FileToolRecordsTest, groupMaySharedContentWhenAnyCopyMay)
{
    DuplicateGroup group = groupOf(2, 10);
    EXPECT_FALSE(group.mayShareFileContent());
    group.files[1].mayShareFileContent = true;
    EXPECT_TRUE(group.mayShareFileContent());
}

TEST(FileToolRecordsTest, outcomeSucceedsOnlyWhenEveryCopyWasRemoved)
{
    const DuplicateRemovalItemResult moved{"/a", "/t/a", true, false, std::nullopt};
    const DuplicateRemovalItemResult deleted{"/b", std::nullopt, false, true, std::nullopt};
    const DuplicateRemovalItemResult kept{"/c", std::nullopt, false, false, "no"};
    // Removing nothing is no success, although no item failed. The extra parentheses keep the
    // macro from splitting its argument at the commas inside the braces.
    EXPECT_FALSE((DuplicateRemovalOutcome{{}, std::nullopt}.succeeded()));
    EXPECT_TRUE((DuplicateRemovalOutcome{{moved, deleted}, std::nullopt}.succeeded()));
    EXPECT_FALSE((DuplicateRemovalOutcome{{moved, kept}, std::nullopt}.succeeded()));
    // A rejection outweighs the items: the one copy listed was moved, yet the outcome fails.
    EXPECT_FALSE((DuplicateRemovalOutcome{
        {moved}, DuplicateRemovalRejection{DuplicateRemovalRejection::Kind::noFilesSelected}}
                      .succeeded()));
}

TEST(FileToolRecordsTest, rejectionMessages)
{
    using Duplicate = DuplicateRemovalRejection::Kind;
    using Largest = LargestFileRemovalRejection::Kind;
    EXPECT_EQ(
        (DuplicateRemovalRejection{Duplicate::couldNotReadAgain, "", "a.mov", true}.message()),
        "Korvane couldn't read the copy you're keeping (a.mov) again, so nothing was moved.");
    EXPECT_EQ(
        (DuplicateRemovalRejection{Duplicate::couldNotReadAgain, "", "a.mov", false}.description()),
        "Korvane couldn't read a.mov again to check it's still a copy, so nothing was moved.");
    EXPECT_EQ((DuplicateRemovalRejection{Duplicate::noFilesSelected}.message()),
              "Select at least one copy to remove.");
    EXPECT_EQ((LargestFileRemovalRejection{Largest::noFilesSelected}.message()),
              "Select at least one file to remove.");
    EXPECT_EQ((DuplicateRemovalRejection{Duplicate::unsafeLocation, "/x/y"}.message()),
              "Korvane will not remove a duplicate from this location: /x/y");
    EXPECT_EQ((LargestFileRemovalRejection{Largest::contentsChanged, "/x/y"}.message()),
              "A selected file changed after the scan and was not removed: /x/y");
}

class FakeVolumes final : public VolumeInspecting {
public:
    // While empty, stats() returns an error, which lets one object play both a readable and an
    // unreadable volume.
    std::optional<std::string> name;
    std::expected<VolumeStats, VolumeError> stats(const std::string&) const override
    {
        if (!name) {
            return std::unexpected(VolumeError{});
        }
        VolumeStats stats;
        stats.name = *name;
        return stats;
    }
    std::optional<std::string> startupDevice() const override { return std::nullopt; }
};

TEST(FileToolRecordsTest, otherDriveExplanationNamesTheStartupDisk)
{
    FakeVolumes volumes;
    volumes.name = "Debian";
    EXPECT_EQ(explanation(DuplicateLocationRisk::otherDrive, volumes),
              "Korvane only removes duplicates on Debian for now. You can show this copy in "
              "Files and remove it there.");
    // With the volume unreadable, the sentence must still name a disk, so a fixed name takes its
    // place.
    volumes.name.reset();
    EXPECT_EQ(explanation(DuplicateLocationRisk::otherDrive, volumes),
              "Korvane only removes duplicates on Macintosh HD for now. You can show this copy in "
              "Files and remove it there.");
    // The live volume of this machine has a name of its own.
    EXPECT_NE(explanation(DuplicateLocationRisk::otherDrive).find(" for now."), std::string::npos);
    EXPECT_EQ(title(DuplicateLocationRisk::unsupportedDrive), "Network or read-only drive");
}

} // namespace
} // namespace korvane::file_tool_records_test
