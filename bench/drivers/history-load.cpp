// Fills a history database through the store, or loads every snapshot of it
// back through the store: the read the application does on every start.
//
//   korvane-bench-history-load fill <history.sqlite> <snapshots> <measurements>
//   korvane-bench-history-load load <history.sqlite>
//
// "load" prints the number of snapshots, measurements, folder sizes and system
// facts it read, so that the benchmark can check it read every row.

#include "store/LocalStore.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace korvane {
namespace {

int fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    return 1;
}

StorageSnapshot benchSnapshot(int index, int measurements)
{
    // Shaped like a real scan: recipe ids, owners, a few subject paths, sizes
    // up to terabytes; every tenth snapshot with folder sizes.
    static const char* const owners[] = {"com.apple.Safari", "org.mozilla.firefox", "com.docker.docker",
                                         "com.microsoft.VSCode", "com.spotify.client"};
    StorageSnapshot snapshot;
    snapshot.date = Date::fromSecondsSince1970(1'700'000'000 + index * 3'600.25);
    snapshot.kind = index % 7 == 0 ? ScanKind::full : ScanKind::quick;
    snapshot.volume = VolumeStats{"Macintosh HD", 994'662'584'320, 120'000'000'000 + index,
                                  150'000'000'000, 130'000'000'000, "APFS"};
    snapshot.osVersion = "14.5";
    snapshot.osBuild = "23F79";
    snapshot.coverage.enabledTiers = {AccessTier::standard, AccessTier::appData};
    snapshot.coverage.measuredRuleCount = measurements;
    snapshot.coverage.skippedForAccess = {"mail.attachments", "messages.attachments"};
    snapshot.coverage.classifiedBytes = 500'000'000'000;
    snapshot.coverage.usedBytes = 874'662'584'320;
    for (int i = 0; i < measurements; ++i) {
        RuleMeasurement measurement;
        const char* owner = owners[i % 5];
        measurement.ruleID = std::string("library.caches.") + owner + "." + std::to_string(i);
        measurement.category = static_cast<StorageCategory>(i % 19);
        measurement.ownerID = owner;
        measurement.ownerName = "Application " + std::to_string(i % 40);
        measurement.logicalBytes = 1'000'003LL * (i + 1) * (index % 13 + 1);
        measurement.allocatedBytes = measurement.logicalBytes + 4'096;
        measurement.itemCount = i * 17;
        measurement.isCarriedForward = i % 11 == 0;
        measurement.subjects = {"/Users/user/Library/Caches/" + std::string(owner),
                                "/Users/user/Library/Application Support/" + std::string(owner)};
        if (i % 3 == 0) {
            measurement.cloudOnlyBytes = 0;
        }
        snapshot.measurements.emplace(measurement.ruleID, std::move(measurement));
    }
    if (index % 10 == 0) {
        FolderSizes folders;
        for (int i = 0; i < 60; ++i) {
            folders.bytes["Library/Application Support/App " + std::to_string(i)] = 1'000'000LL * i;
        }
        folders.bytes["Documents"] = 42'000'000'000;
        snapshot.folders = std::move(folders);
    }
    return snapshot;
}

int fill(const std::string& path, int snapshots, int measurements)
{
    auto store = LocalStore::onDisk(path);
    if (!store) {
        return fail(store.error().description());
    }
    for (int i = 0; i < snapshots; ++i) {
        if (auto saved = (*store)->saveSnapshot(benchSnapshot(i, measurements)); !saved) {
            return fail(saved.error().description());
        }
    }
    return 0;
}

int load(const std::string& path)
{
    auto store = LocalStore::onDisk(path);
    if (!store) {
        return fail(store.error().description());
    }
    auto read = (*store)->snapshots(std::nullopt);
    if (!read) {
        return fail(read.error().description());
    }
    if (!read->unreadable.empty()) {
        return fail(read->unreadable.front().description());
    }
    std::size_t measurements = 0;
    std::size_t folders = 0;
    std::size_t facts = 0;
    for (const auto& snapshot : read->value) {
        measurements += snapshot.measurements.size();
        folders += snapshot.folders ? 1 : 0;
        facts += snapshot.system ? 1 : 0;
    }
    std::printf("%zu %zu %zu %zu\n", read->value.size(), measurements, folders, facts);
    return 0;
}

} // namespace
} // namespace korvane

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "fill" && argc == 5) {
        return korvane::fill(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    }
    if (command == "load" && argc == 3) {
        return korvane::load(argv[2]);
    }
    std::fprintf(stderr, "usage: %s fill <history.sqlite> <snapshots> <measurements>\n"
                         "       %s load <history.sqlite>\n",
                 argv[0], argv[0]);
    return 2;
}
