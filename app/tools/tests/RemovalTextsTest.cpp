// The progress lines of scans and uninstalls, the scan status's lines, the
// other-drive note, and the done-stage summary of a duplicate removal.

#include "text/ByteFormat.h"
#include "tools/RemovalTexts.h"

#include <gtest/gtest.h>

namespace korvane::app::removal_texts_test {
namespace {

TEST(RemovalTexts, uninstallProgressNamesTheItemBeingWorkedOn)
{
    const struct {
        std::optional<AppUninstallProgress> progress;
        std::string text;
    } cases[] = {
        {std::nullopt, "Checking every selected path…"},
        {AppUninstallProgress::preparing(), "Checking every selected path…"},
        {AppUninstallProgress::authorizing(), "Checking administrator access…"},
        {AppUninstallProgress::rollingBack(), "Something failed. Putting moved items back…"},
        {AppUninstallProgress::moving(0, 5), "Moving item 1 of 5 to Trash…"},
        {AppUninstallProgress::moving(2, 7), "Moving item 3 of 7 to Trash…"},
        {AppUninstallProgress::deleting(7, 7), "Permanently deleting item 7 of 7…"},
        {AppUninstallProgress::moving(0, 0), "Moving item 0 of 0 to Trash…"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(uninstallProgressText(c.progress), c.text);
    }
}

TEST(RemovalTexts, scanLinesFollowTheProgress)
{
    const std::string compared = ByteFormat::string(2'500'000);
    const struct {
        StorageToolSection tool;
        StorageToolProgress progress;
        bool paused;
        std::string title;
        std::string detail;
    } cases[] = {
        {StorageToolSection::duplicates, {"Finding duplicate candidates", 0, 0}, false,
         "Scanning Duplicates…", "Finding duplicate candidates"},
        {StorageToolSection::duplicates, {"Finding duplicate candidates", 350, 0}, false,
         "Scanning Duplicates…", "350 files checked"},
        {StorageToolSection::duplicates, {"Finding duplicate candidates", 350, 2'500'000}, false,
         "Scanning Duplicates…", "350 files checked · " + compared + " compared"},
        {StorageToolSection::largestFiles, {"Finding large files", 1200, 0}, true,
         "Largest files scan paused", "1200 files checked so far"},
        {StorageToolSection::largestFiles, {"Finding large files", 0, 0}, true,
         "Largest files scan paused", "Finding large files"},
        {StorageToolSection::applications, {"Measuring applications", -1, 0}, false,
         "Scanning Applications…", "Measuring applications"},
    };
    for (const auto& c : cases) {
        StorageToolScanOperation scan;
        scan.tool = c.tool;
        scan.progress = c.progress;
        scan.isPaused = c.paused;
        EXPECT_EQ(scanStatusTitle(scan), c.title);
        EXPECT_EQ(scanStatusDetail(scan), c.detail);
    }
}

TEST(RemovalTexts, otherDrivesAreNamedOnce)
{
    // The mount table's volumes, wherever they are mounted; a folder named
    // like a drive's place that holds no volume is no drive.
    const std::vector<std::string> volumes{"/media/ann/Backup", "/run/media/ann/Card", "/mnt/store",
                                           "/srv/disk", "/mnt/store/inner"};
    EXPECT_TRUE(trashVolumeNames({"/home/ann/a.iso", "/mnt", "/media/ann", "/media/ann/Backup",
                                  "/media/bob/Old/x.iso", "/mnt/storeroom/x"},
                                 volumes)
                    .empty());
    EXPECT_EQ(trashVolumeNames({"/media/ann/Backup/a.iso", "/run/media/ann/Card/DCIM/1.jpg",
                                "/media/ann/Backup/b.iso", "/mnt/store/c.iso", "/srv/disk/d",
                                "/mnt/store/inner/e"},
                               volumes),
              (std::vector<std::string>{"Backup", "Card", "store", "disk", "inner"}));
    EXPECT_FALSE(otherDriveTrashNote({}));
    const auto one = otherDriveTrashNote({"Backup"});
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->starts_with("Files on \u201CBackup\u201D go to that drive's own Trash."))
        << *one;
    const auto two = otherDriveTrashNote({"Backup", "Card"});
    ASSERT_TRUE(two);
    EXPECT_NE(two->find("\u201CBackup\u201D"), std::string::npos);
    EXPECT_NE(two->find("\u201CCard\u201D"), std::string::npos);
    EXPECT_NE(two->find("each drive's own Trash"), std::string::npos);
}

TEST(RemovalTexts, aDuplicateRemovalIsCompleteOnlyWhenEverySetRemovedEveryCopy)
{
    const auto result = [](const std::string& path, bool removed) {
        return DuplicateRemovalItemResult{path, std::nullopt, removed, false,
                                          removed ? std::nullopt
                                                  : std::optional<std::string>("Busy")};
    };
    const auto run = [](std::vector<DuplicateRemovalItemResult> results,
                        std::optional<DuplicateRemovalRejection> refused = std::nullopt,
                        std::optional<OperationFailure> unsaved = std::nullopt) {
        DuplicateRemovalTransaction transaction;
        transaction.outcome = {std::move(results), std::move(refused)};
        transaction.persistenceFailure = std::move(unsaved);
        return transaction;
    };
    OperationFailure first;
    first.domain = "first";
    OperationFailure second;
    second.domain = "second";

    EXPECT_TRUE(summarizeDuplicateRemoval({}).complete) << "no sets";
    const auto mixed = summarizeDuplicateRemoval(
        {run({result("/a", true), result("/b", false)}, std::nullopt, std::nullopt),
         run({}, DuplicateRemovalRejection{}, first), run({result("/c", true)}, {}, second)});
    EXPECT_FALSE(mixed.complete);
    EXPECT_EQ(mixed.removed, 2);
    ASSERT_EQ(mixed.failed.size(), 1u);
    EXPECT_EQ(mixed.failed[0].originalURL, "/b");
    EXPECT_EQ(mixed.refusals.size(), 1u);
    ASSERT_TRUE(mixed.persistenceFailure);
    EXPECT_EQ(mixed.persistenceFailure->domain, "first");
    EXPECT_EQ(duplicateDoneTitle(mixed, RemovalMethod::trash), "Some copies were not removed");
    EXPECT_EQ(duplicateDoneTitle(summarizeDuplicateRemoval({run({result("/a", true)})}),
                                 RemovalMethod::permanent),
              "Copies permanently deleted");
    EXPECT_EQ(duplicateDoneTitle(summarizeDuplicateRemoval({run({})}), RemovalMethod::trash),
              "Nothing was removed")
        << "a set without results is not complete";
}

} // namespace
} // namespace korvane::app::removal_texts_test
