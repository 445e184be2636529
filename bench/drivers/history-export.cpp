// Times the history export against writing the same document without
// redaction: the redaction of every string must not cost more than writing.
// Builds a history of about `megabytes` MB of export text in memory (snapshots
// with many measured recipes, receipts with many paths under the home), then
// writes it twice: plain (the stored JSON form of each record, written as the
// export writes it) and as the history export with a redactor of a full
// account (home, names, host names). Prints both times and their ratio.
//
//   korvane-bench-history-export [megabytes]     (default 10)

#include "report/PrivacyReportExporter.h"
#include "report/internal/ExportJson.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace korvane;

constexpr std::int64_t GB = 1'000'000'000;

StorageSnapshot snapshot(int index)
{
    StorageSnapshot value;
    value.id = index;
    value.date = Date::fromSecondsSince1970(1.7e9 + index * 3600.0);
    value.volume.name = "Alice's disk";
    value.volume.totalBytes = 1'000 * GB;
    value.volume.availableBytes = 400 * GB;
    value.volume.importantAvailableBytes = 400 * GB;
    for (int rule = 0; rule < 60; ++rule) {
        RuleMeasurement m;
        m.ruleID = "recipe." + std::to_string(rule);
        m.category = StorageCategory::applicationCaches;
        m.ownerID = "owner." + std::to_string(rule % 17);
        m.ownerName = "Owner " + std::to_string(rule % 17);
        m.logicalBytes = (rule + 1) * 1'000'003 + index;
        m.allocatedBytes = m.logicalBytes + 4096;
        value.measurements[m.ruleID] = m;
    }
    return value;
}

CleanupReceipt receipt(int index)
{
    CleanupReceipt value;
    value.actionTitle = "Move caches of alice to Trash";
    value.date = Date::fromSecondsSince1970(1.7e9 + index * 600.0);
    value.ruleID = "recipe." + std::to_string(index % 60);
    for (int path = 0; path < 40; ++path) {
        const std::string name = "/home/alice/Projects/app" + std::to_string(index) + "/build/cache-" +
                                 std::to_string(path) + "/alice-notes.bin";
        value.paths.push_back({name, "/home/alice/.local/share/Trash/files/x" + std::to_string(path),
                               1'000'000 + path, ReceiptPath::Outcome::movedToTrash});
    }
    value.warnings = {"alice-laptop could not reach /home/alice/Projects/app" + std::to_string(index)};
    value.status = CleanupReceipt::Status::verified;
    return value;
}

double seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

} // namespace

int main(int argc, char** argv)
{
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 10;
    // About 30 KB of export text per snapshot and receipt together.
    const int count = static_cast<int>(megabytes * 1'000'000 / 30'000);
    std::vector<StorageSnapshot> snapshots;
    std::vector<CleanupReceipt> receipts;
    for (int index = 0; index < count; ++index) {
        snapshots.push_back(snapshot(index));
        receipts.push_back(receipt(index));
    }
    const PrivacyReportExporter exporter{
        PrivacyRedactor("/home/alice", "alice", "Alice Liddell", {"alice-laptop", "alice-laptop.local"})};

    const auto plainStart = std::chrono::steady_clock::now();
    Json document = Json::object();
    document["exportedAt"] = "2026-01-01T00:00:00Z";
    Json snapshotList = Json::array();
    for (const StorageSnapshot& value : snapshots)
        snapshotList.push_back(toJson(value));
    Json receiptList = Json::array();
    for (const CleanupReceipt& value : receipts)
        receiptList.push_back(toJson(value));
    document["snapshots"] = std::move(snapshotList);
    document["receipts"] = std::move(receiptList);
    const std::string plain = internal::exportJsonText(document);
    const double plainSeconds = seconds(std::chrono::steady_clock::now() - plainStart);

    const auto redactedStart = std::chrono::steady_clock::now();
    const auto redacted = exporter.historyExport(snapshots, receipts, Date::fromSecondsSince1970(1.8e9),
                                                 SystemInfo{});
    const double redactedSeconds = seconds(std::chrono::steady_clock::now() - redactedStart);
    if (!redacted) {
        std::fprintf(stderr, "the export failed: %s\n", redacted.error().description().c_str());
        return 1;
    }
    if (redacted->find("alice") != std::string::npos) {
        std::fprintf(stderr, "the export still names the account\n");
        return 1;
    }
    std::printf("plain: %.1f MB in %.3f s\nredacted: %.1f MB in %.3f s\nratio redacted/plain: %.2f\n",
                static_cast<double>(plain.size()) / 1e6, plainSeconds, static_cast<double>(redacted->size()) / 1e6,
                redactedSeconds, redactedSeconds / plainSeconds);
    return 0;
}
