// Moves every item in one folder of a home to the freedesktop Trash with the
// live clean-up executor: each item validated, recorded in the journal before
// and after it moves, moved with its Trash record, and a receipt saved in the
// history (under the home's data folder).
//
//   korvane-bench-cleanup HOME FOLDER    (FOLDER directly in HOME)
//
// Prints the number of items moved; fails unless every item moved.

#include "TrashChildrenItem.h"
#include "cleanup/CleanupExecutor.h"
#include "cleanup/ReceiptStoreJournal.h"
#include "cleanup/SystemTrash.h"
#include "platform/FolderEntries.h"
#include "platform/ProcessToolRunner.h"
#include "platform/XdgTrash.h"
#include "store/LocalStore.h"
#include "system/VolumeInspector.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvane-bench-cleanup HOME FOLDER\n");
        return 2;
    }
    const std::string home = argv[1];
    const std::string folder = argv[2];
    const std::string dataHome = home + "/.local/share";

    auto store = LocalStore::onDisk(dataHome + "/Korvane/history.sqlite");
    if (!store) {
        std::fprintf(stderr, "%s\n", store.error().description().c_str());
        return 1;
    }
    auto locations = std::make_shared<platform::XdgTrash>(platform::XdgTrash::Environment{
        home, dataHome, ::geteuid(), platform::XdgTrash::liveEnvironment().mounts});
    const PathContext context{home, std::nullopt, "/"};
    auto clock = std::make_shared<SystemClock>();
    const CleanupExecutor executor(
        {PathValidator(context, ::geteuid(), locations),
         std::make_shared<SystemTrash>(std::make_shared<TrashMover>(locations, clock)),
         std::make_shared<platform::ProcessToolRunner>(), std::nullopt,
         std::make_shared<VolumeInspector>(), home, clock,
         std::make_shared<ReceiptStoreJournal>(*store, dataHome + "/Korvane/journal")});

    const auto names = platform::folderEntryNames(folder);
    if (!names) {
        std::fprintf(stderr, "can't list %s\n", folder.c_str());
        return 1;
    }
    std::vector<FindingItem> targets;
    for (const std::string& name : *names) {
        struct stat status {};
        const std::string path = folder + "/" + name;
        if (::lstat(path.c_str(), &status) != 0) {
            continue;
        }
        FindingItem target;
        target.url = path;
        target.label = name;
        target.logicalBytes = status.st_size;
        target.allocatedBytes = static_cast<std::int64_t>(status.st_blocks) * 512;
        target.isEligible = true;
        targets.push_back(std::move(target));
    }
    const PlanItem item = bench::trashChildrenItem(
        "bench.files", "Files", "Remove files", folder.substr(home.size() + 1), std::move(targets));
    const CleanupAction& action = item.action;

    CleanupConfirmation confirmation;
    confirmation.confirmedActionIDs = {action.id};
    confirmation.reviewedAffectedPaths = true;
    const CleanupOutcome outcome =
        executor.execute(std::span<const PlanItem>(&item, 1), confirmation, "bench", {});
    if (outcome.receipts.size() != 1) {
        std::fprintf(stderr, "the clean-up was refused\n");
        return 1;
    }
    const CleanupReceipt& receipt = outcome.receipts[0];
    std::size_t moved = 0;
    for (const ReceiptPath& path : receipt.paths) {
        moved += path.outcome == ReceiptPath::Outcome::movedToTrash ? 1 : 0;
    }
    std::printf("%zu\n", moved);
    if (moved != action.targets.size()) {
        for (const std::string& warning : receipt.warnings) {
            std::fprintf(stderr, "%s\n", warning.c_str());
        }
        return 1;
    }
    return 0;
}
