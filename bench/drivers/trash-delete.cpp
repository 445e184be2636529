// Deletes every item of a freedesktop Trash for good as "Delete from Trash
// Now" deletes them: each item captured first as the mover captures it right
// after a move (not timed), then the kit's deletion with its record in the
// history (the record written before anything goes, each batch's intent
// before the batch, the result at the end), each item checked from its
// folder's descriptor and deleted with its Trash record (timed).
//
//   korvane-bench-trash-delete TRASH HISTORY
//
// TRASH is a Trash folder (its files/ and info/); HISTORY the database file.
// Prints "items: N" and "seconds: S" (the deletion alone); fails unless every
// item was deleted, its record with it, and the record reads succeeded.

#include "platform/FolderEntries.h"
#include "support/Clock.h"
#include "removal/TrashDeletion.h"
#include "removal/TrashedItemDeleter.h"
#include "store/LocalStore.h"

#include <chrono>
#include <cstdio>
#include <string>

using namespace korvane;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvane-bench-trash-delete TRASH HISTORY\n");
        return 2;
    }
    const std::string trash = argv[1];
    const std::string files = trash + "/files";
    auto store = LocalStore::onDisk(argv[2]);
    if (!store) {
        std::fprintf(stderr, "%s\n", store.error().description().c_str());
        return 1;
    }
    const auto names = platform::folderEntryNames(files);
    if (!names) {
        std::fprintf(stderr, "can't list %s\n", files.c_str());
        return 1;
    }
    const TrashedItemDeleter deleter{files};
    std::vector<TrashedItem> items;
    items.reserve(names->size());
    for (const std::string& name : *names) {
        auto item = deleter.capture(files + "/" + name, "/home/bench/" + name, 4096, std::nullopt,
                                    std::nullopt);
        if (!item) {
            std::fprintf(stderr, "can't capture %s\n", name.c_str());
            return 1;
        }
        items.push_back(std::move(*item));
    }

    const auto started = std::chrono::steady_clock::now();
    const std::function<Date()> now = [] { return SystemClock().now(); };
    const OperationRecord record = TrashDeletion::makeRecord(items, "Bench", now(), false);
    const TrashDeletion::Deleter deleteItems =
        [&deleter](const std::vector<TrashedItem>& batch,
                   const TrashedItemDeleter::BeforeDeleting& beforeDeleting, std::stop_token) {
            return deleter.deleteItems(batch, beforeDeleting);
        };
    const auto run = TrashDeletion::run(record, items, deleteItems, **store, now);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;

    std::size_t deleted = 0;
    for (const TrashedItemResult& result : run.results) {
        deleted += std::holds_alternative<TrashedItemOutcome::Deleted>(result.outcome.value);
    }
    const auto leftFiles = platform::folderEntryNames(files);
    const auto leftRecords = platform::folderEntryNames(trash + "/info");
    if (run.unrecorded || run.unsaved || deleted != items.size() ||
        run.finished.record.status != OperationRecord::Status::succeeded || !leftFiles ||
        !leftFiles->empty() || !leftRecords || !leftRecords->empty()) {
        std::fprintf(stderr, "deleted %zu of %zu items\n", deleted, items.size());
        for (const std::string& problem : run.finished.problems) {
            std::fprintf(stderr, "%s\n", problem.c_str());
        }
        return 1;
    }
    std::printf("items: %zu\nseconds: %.6f\n", items.size(), took.count());
    return 0;
}
