// The clean-ups, watch, storage alerts and alert breaches of the demo history.
// They agree with the size model: Gradle's caches pass 15 GB 45 days back and
// are cleared at 24.1 days; Ollama's models leave for the holding folder at
// 13.2 days and are back 6 days before now.

#include "demo/DemoScenario.h"
#include "paths/PathText.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"

namespace korvane {

namespace {

Uuid fixedUuid(std::string_view text)
{
    return *Uuid::fromText(text);
}

struct FolderSize {
    std::string_view name;
    double gigabytes;
};

constexpr std::array<FolderSize, 4> buildCacheFolders{{
    {"modules-2", 6.2},
    {"transforms-4", 5.1},
    {"build-cache-1", 4.0},
    {"8.10", 3.1},
}};

constexpr double modelsRemovalDay = 13.2;
constexpr double buildCachesCleanupDay = 24.1;

std::string exceededMessage(const std::string& name, std::int64_t limit)
{
    return localized("%@ exceeded its %@ budget",
                     "A storage alert's name and its size limit, as in \"Spotify cache exceeded "
                     "its 5 GB budget\"",
                     {name, ByteFormat::string(limit)});
}

} // namespace

const Uuid& DemoScenario::buildCachesReceiptID()
{
    static const Uuid id = fixedUuid("6F1C2E4A-8B7D-4C3E-9A21-0D5E7F8A9B10");
    return id;
}

const Uuid& DemoScenario::modelsReceiptID()
{
    static const Uuid id = fixedUuid("2B9E4D71-3C5A-4F8E-8D62-7A1B0C3E5F42");
    return id;
}

const Uuid& DemoScenario::modelsWatchID()
{
    static const Uuid id = fixedUuid("C4D5E6F7-0819-4A2B-8C3D-4E5F6A7B8C9D");
    return id;
}

const std::array<Uuid, 6>& DemoScenario::alertIDs()
{
    static const std::array<Uuid, 6> ids{
        fixedUuid("11111111-2222-4333-8444-555555555501"),
        fixedUuid("11111111-2222-4333-8444-555555555502"),
        fixedUuid("11111111-2222-4333-8444-555555555503"),
        fixedUuid("11111111-2222-4333-8444-555555555504"),
        fixedUuid("11111111-2222-4333-8444-555555555505"),
        fixedUuid("11111111-2222-4333-8444-555555555506"),
    };
    return ids;
}

std::vector<CleanupReceipt> DemoScenario::receipts() const
{
    const PathContext context = pathContext();
    CleanupReceipt models;
    models.id = modelsReceiptID();
    models.actionTitle = localized("Move Ollama's models out (by hand)",
                                   "Title of a demo clean-up the user did by hand with a guide");
    models.date = date(modelsRemovalDay);
    models.ruleID = std::string(modelsRecipeID);
    models.ruleVersion = 1;
    models.rulesetVersion = m_rulesetVersion;
    models.mechanism = CleanupMechanism::guided;
    for (const AIGroup& group : m_aiGroups) {
        const std::string path = context.unabbreviate(group.path);
        models.paths.push_back(
            {.originalPath = path,
             .trashPath = std::string(holdingFolder) + "/" + std::string(lastPathComponent(path)),
             .allocatedBytes = bytes(group.gigabytes),
             .outcome = ReceiptPath::Outcome::guided});
    }
    models.expectedRecoveryBytes = 14'100'000'000;
    // The models still sit in the holding folder, so nothing was freed yet.
    const std::int64_t modelsAvailable = volume(modelsRemovalDay, 0).availableBytes;
    models.availableBytesBefore = modelsAvailable;
    models.availableBytesAfter = modelsAvailable;
    models.verifiedAt = date(13.1);
    models.status = CleanupReceipt::Status::verified;
    models.movedToTrash = false;
    models.reversible = true;
    models.snapshotNote = localized("The models were moved to %@. Space is released after you "
                                    "delete that folder.",
                                    "The placeholder is the folder the models were moved to",
                                    {std::string(holdingFolder)});
    models.warnings = {localized("Completed by hand. Korvane compared free space before and "
                                 "after.",
                                 "Warning on a demo clean-up receipt of a removal by hand")};
    models.preventionCreated = {localized("Watching for Ollama's models returning",
                                          "What a demo clean-up set up to notice regrowth")};
    models.isDemo = true;

    CleanupReceipt buildCaches;
    buildCaches.id = buildCachesReceiptID();
    buildCaches.actionTitle =
        localized("Clear Gradle caches", "Title of a demo clean-up of Gradle's build caches");
    buildCaches.date = date(buildCachesCleanupDay);
    buildCaches.ruleID = "gradle.cache";
    buildCaches.ruleVersion = 1;
    buildCaches.rulesetVersion = m_rulesetVersion;
    buildCaches.mechanism = CleanupMechanism::trash;
    for (const FolderSize& folder : buildCacheFolders)
        buildCaches.paths.push_back(
            {.originalPath = "~/.gradle/caches/" + std::string(folder.name),
             .trashPath = std::string(trashFiles) + std::string(folder.name),
             .allocatedBytes = bytes(folder.gigabytes),
             .outcome = ReceiptPath::Outcome::movedToTrash});
    buildCaches.expectedRecoveryBytes = 18'400'000'000;
    const std::int64_t buildCachesAvailable = volume(buildCachesCleanupDay, 0).availableBytes;
    buildCaches.availableBytesBefore = buildCachesAvailable;
    buildCaches.availableBytesAfter = buildCachesAvailable + 20'000'000;
    buildCaches.verifiedFreeSpaceChange = 16'900'000'000;
    buildCaches.verifiedAt = date(23.6);
    buildCaches.status = CleanupReceipt::Status::verified;
    buildCaches.movedToTrash = true;
    buildCaches.reversible = true;
    buildCaches.snapshotNote =
        localized("Difference: %@ may still be held by a backup snapshot. It is released when the "
                  "snapshot tool removes that snapshot.",
                  "The placeholder is a size, such as 1.5 GB", {ByteFormat::string(1'500'000'000)});
    buildCaches.preventionCreated = {
        localized("Budget: Gradle caches above 15 GB",
                  "A storage alert a clean-up set up, named after what it watches")};
    buildCaches.isDemo = true;

    return {std::move(models), std::move(buildCaches)};
}

std::vector<RegrowthWatch> DemoScenario::regrowthWatches() const
{
    return {RegrowthWatch{
        .id = modelsWatchID(),
        .ruleID = std::string(modelsRecipeID),
        .title = localized("Ollama models", "Name of what a demo regrowth watch looks out for"),
        .removedBytes = 14'100'000'000,
        .cleanupDate = date(modelsRemovalDay),
        .receiptID = modelsReceiptID(),
        .state = RegrowthWatch::State::watching,
        .createdAt = date(modelsRemovalDay)}};
}

std::vector<BudgetRule> DemoScenario::budgets() const
{
    using Kind = BudgetRule::Kind;
    const auto& ids = alertIDs();
    const auto alert = [&](std::size_t index, std::string name, std::string ruleID, Kind kind,
                           bool notify, double createdDaysAgo) {
        return BudgetRule{.id = ids[index],
                          .name = std::move(name),
                          .target = BudgetRule::Target::rule(std::move(ruleID)),
                          .kind = std::move(kind),
                          .notify = notify,
                          .isEnabled = true,
                          .snoozedUntil = std::nullopt,
                          .createdAt = date(createdDaysAgo)};
    };
    const std::string_view comment = "Name of a demo storage alert";
    return {
        alert(0, localized("Spotify cache", comment), "spotify.cache",
              Kind::sizeAbove(5'000'000'000), true, 60),
        alert(1, localized("Gradle caches", comment), "gradle.cache",
              Kind::sizeAbove(15'000'000'000), true, 80),
        alert(2, localized("Virtual machine disks", comment), "libvirt.images",
              Kind::sizeAbove(30'000'000'000), true, 70),
        alert(3, localized("Application logs", comment), "apps.logs",
              Kind::sizeAbove(3'000'000'000), false, 70),
        alert(4, localized("Downloads untouched for 90 days", comment), "downloads.aged",
              Kind::untouchedFiles(90, 5'000'000'000), true, 65),
        alert(5, localized("Ollama models", comment), std::string(modelsRecipeID),
              Kind::returnsAfterCleanup(), true, modelsRemovalDay),
    };
}

std::vector<BudgetViolation> DemoScenario::violations() const
{
    const auto& ids = alertIDs();
    const std::string_view comment = "Name of a demo storage alert";
    const std::string buildCaches = localized("Gradle caches", comment);
    const std::string spotify = localized("Spotify cache", comment);
    const std::string models = localized("Ollama models", comment);
    return {
        BudgetViolation{.id = Uuid::random(),
                        .budgetID = ids[1],
                        .budgetName = buildCaches,
                        .date = date(45),
                        .measuredBytes = 15'040'000'000,
                        .limitBytes = 15'000'000'000,
                        .message = exceededMessage(buildCaches, 15'000'000'000),
                        .resolvedAt = date(buildCachesCleanupDay),
                        .notified = true},
        BudgetViolation{.id = Uuid::random(),
                        .budgetID = ids[0],
                        .budgetName = spotify,
                        .date = date(20.5),
                        .measuredBytes = 5'010'000'000,
                        .limitBytes = 5'000'000'000,
                        .message = exceededMessage(spotify, 5'000'000'000),
                        .resolvedAt = std::nullopt,
                        .notified = true},
        BudgetViolation{.id = Uuid::random(),
                        .budgetID = ids[5],
                        .budgetName = models,
                        .date = date(6),
                        .measuredBytes = 14'100'000'000,
                        .limitBytes = std::nullopt,
                        .message = localized("%@ returned after cleanup",
                                             "The placeholder is a storage limit's name", {models}),
                        .resolvedAt = std::nullopt,
                        .notified = true},
    };
}

} // namespace korvane
