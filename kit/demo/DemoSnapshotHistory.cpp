// The demo history: 181 snapshots over the last 90 days, every half day and
// one 57.6 minutes before now, assembled from the size model, the home
// folders and the system facts of each moment.

#include "demo/DemoScenario.h"
#include "records/ItemPlaces.h"

#include <algorithm>

namespace korvane {

namespace {

// Scheduled snapshots take these over from the latest full one.
bool isCarriedBySchedule(std::string_view id)
{
    return id == "apps.data" || id == "apps.containers";
}

// Where a recipe's `bytes` lay in the demo home, as a scan that found
// `items` writes it (ItemPlaces::of): each item in the home keeps its share
// of the modelled size, the last of them what the rounding leaves; items
// outside the home are left out. Empty when there are no bytes.
ItemPlaces placesOf(const std::vector<FindingItem>& items, std::int64_t bytes)
{
    // Floating point because the product below would overflow a 64-bit integer: 22.8 billion bytes
    // times an item of the same size is about 5.2 * 10^20.
    long double total = 0;
    for (const FindingItem& item : items)
        total += static_cast<long double>(item.allocatedBytes);
    // Also keeps the division below from a total of 0, which an empty list or items of 0 bytes
    // give.
    if (bytes < 1 || total <= 0)
        return ItemPlaces();
    std::vector<FindingItem> scaled;
    std::int64_t given = 0;
    for (std::size_t index = 0; index < items.size(); ++index) {
        FindingItem item = items[index];
        // The cast cuts off fractions, so the last item takes what is left and the sum is exactly
        // `bytes`: 100 bytes over three equal items become 33, 33 and 34.
        item.allocatedBytes =
            index + 1 == items.size()
                ? bytes - given
                : static_cast<std::int64_t>(static_cast<long double>(bytes) *
                                            static_cast<long double>(item.allocatedBytes) / total);
        given += item.allocatedBytes;
        scaled.push_back(std::move(item));
    }
    return ItemPlaces::of(scaled, DemoScenario::homePath);
}

ScanKind kindAt(std::size_t position)
{
    if (position == 0)
        return ScanKind::baseline;
    // Positions 5, 13, 21 and so on are full scans, one every four days. The newest of the
    // snapshots, position 180, leaves 180 % 8 = 4 and is a scheduled one.
    return position % 8 == 5 ? ScanKind::full : ScanKind::scheduled;
}

struct SystemVersion {
    std::string_view version;
    std::string_view build;
};

SystemVersion systemVersionAt(double x)
{
    // The limits lie between two half-day scans, so no scan falls on one: day 75.5 still has 12.11
    // and day 75 has 12.12.
    if (x > 75.2)
        return {"12.11", "6.1.0-37-amd64"};
    if (x > 51.8)
        return {"12.12", "6.1.0-40-amd64"};
    if (x > 7.25)
        return {"13.1", "6.12.48+deb13-amd64"};
    return {"13.2", "6.12.57+deb13-amd64"};
}

const std::set<AccessTier> allTiers{AccessTier::standard, AccessTier::downloads,
                                    AccessTier::appData, AccessTier::fullDiskAccess};

} // namespace

const std::vector<double>& DemoScenario::scanDays()
{
    static const std::vector<double> days = [] {
        std::vector<double> list;
        // Runs from 90 down to 90 - 179 * 0.5 = 0.5. The list falls strictly, and its index is the
        // position from which snapshot() derives the kind and the id.
        for (int i = 0; i < 180; ++i)
            list.push_back(90 + i * (-0.5));
        list.push_back(0.04);
        return list;
    }();
    return days;
}

std::vector<StorageSnapshot> DemoScenario::snapshots(double lostAccessWithin,
                                                     bool keepsAccess) const
{
    const std::vector<double>& days = scanDays();
    std::optional<double> previous;
    if (!keepsAccess) {
        // Finds the last scan before the access was lost, the smallest day above the limit: 10.5
        // for a limit of 10. With a limit of 90 or more no day qualifies and the value stays
        // empty.
        for (double day : days)
            if (day > lostAccessWithin && (!previous || day < *previous))
                previous = day;
    }
    std::vector<StorageSnapshot> series;
    series.reserve(days.size());
    for (std::size_t i = 0; i < days.size(); ++i)
        series.push_back(snapshot(i, days[i], lostAccessWithin, keepsAccess, previous));
    return series;
}

StorageSnapshot DemoScenario::snapshot(std::size_t position, double daysAgo,
                                       double lostAccessWithin, bool keepsAccess,
                                       std::optional<double> previous) const
{
    const double x = daysAgo;
    const bool lost = !keepsAccess && x <= lostAccessWithin;
    const std::set<AccessTier> tiers =
        lost
            ? std::set<AccessTier>{AccessTier::standard, AccessTier::downloads, AccessTier::appData}
            : allTiers;
    const ScanKind kind = kindAt(position);
    const std::vector<double>& days = scanDays();

    StorageSnapshot snapshot;
    std::vector<std::string> skipped;
    std::int64_t classified = 0;
    for (std::string_view id : recipeOrder()) {
        // A recipe without a rule gets no measurement, though volume() still counts its bytes as
        // used.
        const auto found = m_rules.find(id);
        if (found == m_rules.end())
            continue;
        const ClassificationRule& rule = found->second;
        const bool accessLost = lost && (rule.access == AccessTier::fullDiskAccess ||
                                         fullDiskAccessRecipeIDs().contains(id));
        if (accessLost)
            skipped.push_back(std::string(id));
        const bool carried = kind == ScanKind::scheduled && isCarriedBySchedule(id);
        double moment = x;
        // Lost access wins over the schedule: the value comes from the last scan that still had
        // access, or from this moment if there was none.
        if (accessLost) {
            moment = previous.value_or(x);
        } else if (carried) {
            // Walks back to the latest full scan, or to the baseline at 0. From position 12 it
            // stops at 5. From position 180 it stops at 173, which is day 3.5, so apps.data there
            // lacks the test-harness growth of the last two days.
            std::size_t u = position;
            while (u != 0 && u % 8 != 5)
                --u;
            moment = days[u];
        }
        const std::int64_t b = bytes(gigabytes(id, moment));

        RuleMeasurement measurement;
        measurement.ruleID = SharedText(id);
        measurement.category = rule.category;
        measurement.ownerID = SharedText(rule.owner.id);
        measurement.ownerName = SharedText(rule.owner.name);
        // The logical size stays at 64 GB while the allocated one follows the curve, as for a
        // sparse disk image.
        measurement.logicalBytes = id == "libvirt.images" ? 64'000'000'000 : b;
        measurement.allocatedBytes = b;
        measurement.itemCount = b > 0 ? 1 : 0;
        measurement.isCarriedForward = accessLost || carried;
        // The application data's games and test-harness bytes have no items
        // (as in a scan of now): only the rest lies at its items.
        const std::int64_t withoutItems =
            id == "apps.data"
                ? bytes(testHarnessGrowth(moment) + gamesGigabytes(moment))
                : 0;
        measurement.foundIn = placesOf(items(id), std::max<std::int64_t>(b - withoutItems, 0));
        const std::vector<std::string> named = subjects(id, x);
        measurement.subjects.assign(named.begin(), named.end());
        classified += b;
        snapshot.measurements.emplace(measurement.ruleID, std::move(measurement));
    }

    // Volume, folders and system facts are those of moment x itself; only the recipe values above
    // may come from an earlier one.
    const VolumeStats volumeThen = volume(x, 0);
    ScanCoverage coverage;
    coverage.enabledTiers = tiers;
    // A skipped recipe still has a measurement, carried from another scan, so it is subtracted
    // here. The count has to be taken before `skipped` is moved away below.
    coverage.measuredRuleCount =
        static_cast<std::int64_t>(snapshot.measurements.size() - skipped.size());
    coverage.skippedForAccess = std::move(skipped);
    coverage.partialRuleCount = 0;
    coverage.classifiedBytes = classified;
    const std::int64_t used = volumeThen.totalBytes - volumeThen.availableBytes;
    coverage.usedBytes = used >= 1 ? used : 0;

    const SystemVersion version = systemVersionAt(x);
    snapshot.id = static_cast<std::int64_t>(position) + 1;
    snapshot.date = date(x);
    snapshot.kind = kind;
    snapshot.volume = volumeThen;
    snapshot.osVersion = std::string(version.version);
    snapshot.osBuild = std::string(version.build);
    snapshot.coverage = std::move(coverage);
    snapshot.folders = folderSizes(tiers, 0, true, {}, x);
    snapshot.system = systemFacts(tiers, x);
    return snapshot;
}

} // namespace korvane
