/*
 * Lists the connected external drives and tells which kind of drive holds a path. Both answers
 * come from volumeFacts(), which fills gaps in what the system reported, followed by
 * VolumeFacts::kind() with the set of Time Machine mounts. drives() works this out afresh for
 * every volume, while kind() keeps its decision in the KindCache under the device number. The
 * finder from standard() also takes its Time Machine mounts from that cache, so clearing it renews
 * both answers.
 */
#include "drives/DriveFinder.h"

#include "drives/LinuxVolumeSystem.h"
#include "paths/PathText.h"
#include "platform/ProcessToolRunner.h"
#include "platform/PropertyList.h"
#include "support/NaturalOrder.h"
#include "support/PathNesting.h"
#include "support/TextLocale.h"
#include "system/ReadOnlyTool.h"

#include <algorithm>

namespace korvane {

namespace {

// Seconds; isFresh() compares with a strict less-than, so an entry aged 59.9 is served and one
// aged exactly 60 is looked up again.
constexpr double freshSeconds = 60.0;

} // namespace

std::optional<VolumeFacts> volumeFacts(const std::string& path,
                                       const std::optional<VolumeValues>& values,
                                       const VolumeSystem& volumes)
{
    if (!values) {
        // The root has to drop out here: the defaults below would describe it as a non-internal
        // volume, which drives() does not filter out.
        if (path == "/") {
            return std::nullopt;
        }
        return VolumeFacts{.path = path,
                           .isRootFileSystem = false,
                           .isLocal = true,
                           .isReadOnly = true,
                           .isInternal = false,
                           .isBrowsable = true,
                           .deviceProtocol = std::nullopt,
                           .hasBackupsFolder = false};
    }
    // isInternal is copied as an optional so that "unknown" survives: drives() leaves out a local
    // volume only when it is known to be internal.
    VolumeFacts facts{.path = path,
                      .isRootFileSystem = values->isRootFileSystem.value_or(false),
                      .isLocal = values->isLocal.value_or(false),
                      .isReadOnly = values->isReadOnly.value_or(true),
                      .isInternal = values->isInternal,
                      .isBrowsable = values->isBrowsable.value_or(true),
                      .deviceProtocol = std::nullopt,
                      .hasBackupsFolder = false};
    // An absent isLocal does not equal true, so it is treated like a network volume: no protocol
    // is given and no file lookup is made on a share that may not answer.
    if (values->isLocal == true) {
        facts.deviceProtocol = values->deviceProtocol;
        // Keeps the separator single: "/media/a" becomes "/media/a/", while a path already ending
        // in a slash stays as it is.
        const std::string folder = path.ends_with('/') ? path : path + "/";
        facts.hasBackupsFolder = volumes.itemExists(folder + "Backups.backupdb");
    }
    return facts;
}

std::set<std::string> parseTimeMachineDestinations(std::string_view output)
{
    std::set<std::string> mounts;
    const auto list = platform::parsePropertyList(output);
    if (!list) {
        return mounts;
    }
    const platform::PropertyListValue* destinations = list->find("Destinations");
    const auto* array = destinations ? destinations->arrayValue() : nullptr;
    if (!array) {
        return mounts;
    }
    for (const platform::PropertyListValue& destination : *array) {
        if (!destination.dictionaryValue()) {
            return {}; // not the shape the tool prints: trust none of it
        }
        // An entry that yields no mount point is skipped and the others are kept, unlike an entry
        // of the wrong shape, which empties the whole result.
        if (auto mount = destination.stringFor("MountPoint")) {
            mounts.insert(std::move(*mount));
        }
    }
    return mounts;
}

std::set<std::string> timeMachineDestinationMounts(const platform::ToolRunning& tools,
                                                   std::stop_token stop)
{
    // A run that was cut short gives an empty set, not the mounts printed so far, so a partial
    // list never passes for the full one.
    const auto output = tools.run(ReadOnlyTool::timeMachineDestinations(),
                                  ReadOnlyTool::timeMachineDestinationsTimeout, std::move(stop));
    // The exit status is not looked at; a run cut short is not trusted.
    if (!output || output->timedOut || output->outputLimitReached || output->signal != 0) {
        return {};
    }
    return parseTimeMachineDestinations(output->standardOutput);
}

// KindCache

DriveFinder::KindCache::KindCache(std::shared_ptr<const Clock> clock,
                                  TimeMachineMounts destinations)
    : m_clock(std::move(clock))
    , m_destinations(std::move(destinations))
{
}

const std::shared_ptr<DriveFinder::KindCache>& DriveFinder::KindCache::shared()
{
    static const std::shared_ptr<KindCache> cache =
        std::make_shared<KindCache>(std::make_shared<SystemClock>(), [] {
            // Built at the first lookup, not together with the cache, and reused by later lookups.
            static const platform::ProcessToolRunner runner;
            return timeMachineDestinationMounts(runner);
        });
    return cache;
}

// Takes no lock itself; callers hold m_lock because the entry whose date they pass is guarded by
// it.
bool DriveFinder::KindCache::isFresh(Date at) const
{
    return m_clock->now().secondsSince1970 - at.secondsSince1970 < freshSeconds;
}

std::set<std::string> DriveFinder::KindCache::cachedTimeMachineMounts()
{
    {
        // The inner block ends the lock before the lookup below, which may run for as long as the
        // tool's deadline allows.
        const std::scoped_lock lock(m_lock);
        if (m_backups && isFresh(m_backups->at)) {
            return m_backups->mounts;
        }
    }
    // An empty result is stored like any other, so a machine without destinations does not run the
    // tool on every call.
    std::set<std::string> mounts = m_destinations ? m_destinations() : std::set<std::string>{};
    const std::scoped_lock lock(m_lock);
    // The time is read after the lookup, so a slow run does not use up part of the entry's fresh
    // period.
    m_backups = Backups{mounts, m_clock->now()};
    return mounts;
}

std::optional<Drive::Kind>
DriveFinder::KindCache::kind(std::uint64_t device,
                             const std::function<std::optional<Drive::Kind>()>& decide)
{
    {
        const std::scoped_lock lock(m_lock);
        if (const auto found = m_kinds.find(device);
            found != m_kinds.end() && isFresh(found->second.at)) {
            // The stored kind may itself be none: "not a drive" is remembered just like a real
            // kind.
            return found->second.kind;
        }
    }
    // Must run unlocked: decideKind() comes back into this cache through
    // cachedTimeMachineMounts(), and locking the non-recursive m_lock twice on one thread would
    // deadlock.
    const std::optional<Drive::Kind> kind = decide();
    const std::scoped_lock lock(m_lock);
    m_kinds[device] = KindEntry{kind, m_clock->now()};
    return kind;
}

// Both go together because the stored kinds were decided with the Time Machine mounts known at
// that time.
void DriveFinder::KindCache::clear()
{
    const std::scoped_lock lock(m_lock);
    m_kinds.clear();
    m_backups.reset();
}

// DriveFinder

DriveFinder::DriveFinder(std::shared_ptr<const VolumeSystem> volumes,
                         TimeMachineMounts timeMachineMounts, std::shared_ptr<KindCache> cache)
    : m_volumes(std::move(volumes))
    , m_timeMachineMounts(std::move(timeMachineMounts))
    , m_cache(std::move(cache))
{
}

DriveFinder DriveFinder::standard()
{
    const std::shared_ptr<KindCache>& cache = KindCache::shared();
    // The callback captures the shared pointer by value and so owns a share of the cache for as
    // long as the finder lives.
    return DriveFinder(
        std::make_shared<LinuxVolumeSystem>(), [cache] { return cache->cachedTimeMachineMounts(); },
        cache);
}

std::vector<Drive> DriveFinder::drives() const
{
    const auto volumes = m_volumes->mountedVolumes();
    if (!volumes) {
        return {};
    }
    const std::set<std::string> timeMachine =
        m_timeMachineMounts ? m_timeMachineMounts() : std::set<std::string>{};
    std::set<std::string> seen;
    std::vector<Drive> drives;
    for (const MountedVolume& volume : *volumes) {
        const auto facts = volumeFacts(volume.path, volume.values, *m_volumes);
        // Network volumes pass whatever isInternal says, and so do local ones where it is unknown;
        // those are left to the kind decision.
        if (!facts || (facts->isLocal && facts->isInternal == true)) {
            continue;
        }
        const auto kind = facts->kind(timeMachine);
        if (!kind) {
            continue;
        }
        std::string identity =
            volume.values && volume.values->uuid ? *volume.values->uuid : "path:" + volume.path;
        // Two mounts with the UUID "AB12" at /media/a and /media/b get the ids "AB12" and
        // "AB12:/media/b"; the first one in the system's order keeps the plain id.
        if (!seen.insert(identity).second) {
            identity += ":" + volume.path;
        }
        // Takes a pointer to an optional member; when the volume has no values at all, each field
        // reads as none and value_or() supplies the default.
        const auto value = [&](auto member) {
            return volume.values ? std::invoke(member, *volume.values) : std::nullopt;
        };
        drives.push_back(Drive{
            .id = std::move(identity),
            .name = value(&VolumeValues::localizedName)
                        .value_or(std::string(lastPathComponent(volume.path))),
            .mountPath = volume.path,
            .totalBytes = value(&VolumeValues::totalBytes).value_or(0),
            .availableBytes = value(&VolumeValues::availableBytes).value_or(0),
            .kind = *kind,
        });
    }
    const NaturalOrder order(TextLocale::current());
    std::ranges::stable_sort(
        drives, [&](const Drive& a, const Drive& b) { return order.compare(a.name, b.name) < 0; });
    return drives;
}

std::optional<Drive::Kind> DriveFinder::kind(const std::string& path) const
{
    const auto device = m_volumes->deviceOf(path);
    if (!device) {
        return decideKind(path);
    }
    // The cache pointer is dereferenced unchecked, so a finder needs a non-null one; an empty
    // m_timeMachineMounts, by contrast, is allowed and means no destinations.
    return m_cache->kind(*device, [&] { return decideKind(path); });
}

std::optional<Drive::Kind> DriveFinder::decideKind(const std::string& path) const
{
    const auto volume = m_volumes->volumeForKind(path);
    if (!volume || volume->path == "/") {
        return std::nullopt;
    }
    const auto facts = volumeFacts(volume->path, volume->values, *m_volumes);
    if (!facts) {
        return std::nullopt;
    }
    // Takes the mounts from the cache and not from m_timeMachineMounts, so the callback given to
    // the constructor affects drives() alone.
    return facts->kind(m_cache->cachedTimeMachineMounts());
}

std::optional<std::string> DriveFinder::mountedVolume(const std::string& path) const
{
    const auto paths = m_volumes->allMountPaths();
    if (!paths) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    for (const std::string& candidate : *paths) {
        // The root holds every absolute path, so keeping it would give an answer even for files on
        // no separate volume.
        if (candidate == "/") {
            continue;
        }
        // For /media/a/b/file with mounts at /media/a and /media/a/b, the longer /media/a/b wins
        // in whichever order they are listed.
        if (isAtOrBelow(path, candidate) && (!found || candidate.size() > found->size())) {
            found = candidate;
        }
    }
    return found;
}

void DriveFinder::clearCaches() const
{
    m_cache->clear();
}

} // namespace korvane
