/*
 * Turns the stored scans of a drive into events by comparing neighbours in date order, folder by
 * folder. Scans without folders are removed before the comparison, which dereferences that
 * optional unchecked. Each event id starts with one shared prefix, and isDriveFolderEvent() goes
 * by that prefix alone, so changing it also changes which existing events are recognised.
 */
#include "drives/DriveFolderChanges.h"

#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <set>

namespace korvane {

namespace {

constexpr std::string_view driveEventPrefix = "drive:";

std::string title(const std::string& folder, std::string_view driveName, std::int64_t change)
{
    // The wording carries the direction, so the size is shown without a sign. The clamp covers the
    // smallest 64-bit value, whose magnitude is one more than the signed type can hold.
    const std::string size = ByteFormat::string(clampedCast<std::int64_t>(magnitude(change)));
    if (change > 0) {
        return localized("%@ on “%@” grew %@",
                         "Activity: a folder on an external drive grew, e.g. Footage on “Archive "
                         "SSD” grew 48 GB",
                         {folder, std::string(driveName), size});
    }
    return localized("%@ on “%@” shrank %@", "Activity: a folder on an external drive shrank",
                     {folder, std::string(driveName), size});
}

} // namespace

std::vector<StorageEvent> folderChangeEvents(std::string_view driveName,
                                             std::vector<DriveScan> scans,
                                             std::int64_t minimumBytes)
{
    std::erase_if(scans, [](const DriveScan& scan) { return !scan.folders; });
    std::ranges::stable_sort(scans, [](const DriveScan& a, const DriveScan& b) {
        return a.date.secondsSince1970 < b.date.secondsSince1970;
    });
    std::vector<StorageEvent> events;
    // Starting at 1 pairs each scan with its predecessor; an empty history or a single scan yields
    // no events.
    for (std::size_t i = 1; i < scans.size(); ++i) {
        const FolderSizes& older = *scans[i - 1].folders;
        const DriveScan& newer = scans[i];
        // Names set aside in either scan are joined, because a size measured only in part would
        // look like growth or shrinkage.
        std::set<std::string> excluded = older.setAside();
        excluded.merge(newer.folders->setAside());
        for (const auto& [name, bytes] : newer.folders->bytes) {
            if (name.find('/') != std::string::npos || excluded.contains(name)) {
                continue;
            }
            const auto before = older.bytes.find(name);
            if (before == older.bytes.end()) {
                continue;
            }
            // Saturates instead of overflowing. With a minimum of 1000, going from 5000 to 4200
            // gives -800 and is passed over, while 5000 to 4000 gives -1000 and is reported. A
            // minimum of zero or less lets every non-zero change through.
            const std::int64_t change = saturatingSubtract(bytes, before->second);
            // An unchanged folder is never an event, whatever the minimum.
            if (change == 0 || (minimumBytes > 0 &&
                                magnitude(change) < static_cast<std::uint64_t>(minimumBytes))) {
                continue;
            }
            StorageEvent event;
            // Built only from the drive, the later scan's date and the folder, so comparing the
            // same scans again gives the same ids. The fraction of a second is cut off: 1000.9
            // becomes 1000.
            event.id = fmt::format(
                "{}{}:{}:{}", driveEventPrefix, newer.driveID,
                clampedInteger<std::int64_t>(std::trunc(newer.date.secondsSince1970)), name);
            event.date = newer.date;
            event.kind = StorageEvent::Kind::folderChange;
            event.title = title(name, driveName, change);
            event.detail =
                localized("A folder on an external drive. Korvane only measures it here.",
                          "Activity: detail for a drive folder's change");
            event.deltaBytes = change;
            event.attribution = AttributionKind::identified;
            event.confidence = Confidence::high;
            event.isMeasured = true;
            events.push_back(std::move(event));
        }
    }
    return events;
}

bool isDriveFolderEvent(const StorageEvent& event)
{
    return event.id.starts_with(driveEventPrefix);
}

} // namespace korvane
