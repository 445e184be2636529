// The clean-ups, watch, storage alerts and alert breaches of the demo history.
// They agree with the size model: DerivedData passes 15 GB 45 days back and is
// cleared at 24.1 days; the models leave for the holding folder at 13.2 days
// and are back 6 days before now.

#include "demo/DemoScenario.h"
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

constexpr std::array<FolderSize, 4> derivedDataFolders{{
    {"Korvane-dkqzzyxbnvfpxhgrlbheumkcgvuk", 6.2},
    {"Tides-bhqfgtwrzkyhmcdsoaxyqjcnbirx", 5.1},
    {"Notebook-eaqkwcmvzhuytdgbifsxnlrpjo", 4.0},
    {"Sketchbook-fyhaxbsqmvtrwnlocpgjedkzui", 3.1},
}};

constexpr double modelsRemovalDay = 13.2;
constexpr double derivedDataCleanupDay = 24.1;

std::string exceededMessage(const std::string& name, std::int64_t limit)
{
    return localized("%@ exceeded its %@ budget",
                     "A storage alert's name and its size limit, as in \"Spotify cache exceeded "
                     "its 5 GB budget\"",
                     {name, ByteFormat::string(limit)});
}

} // namespace

const Uuid& DemoScenario::derivedDataReceiptID()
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
    CleanupReceipt models;
    models.id = modelsReceiptID();
    models.actionTitle = localized("Remove Apple Intelligence models (Guided Recovery)",
                                   "Title of a demo clean-up done by hand in macOS Recovery");
    models.date = date(modelsRemovalDay);
    models.ruleID = "apple-intelligence.models";
    models.ruleVersion = 1;
    models.rulesetVersion = m_rulesetVersion;
    models.mechanism = CleanupMechanism::guided;
    for (const AIGroup& group : m_aiGroups)
        models.paths.push_back({.originalPath = "/System/Library/AssetsV2/" + group.folderName,
                                .trashPath = std::string(holdingFolder) + "/" + group.folderName,
                                .allocatedBytes = bytes(group.gigabytes),
                                .outcome = ReceiptPath::Outcome::guided});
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
    models.warnings = {localized("Completed manually in macOS Recovery. Korvane compared free "
                                 "space before and after.",
                                 "Warning on a clean-up receipt of a manual recovery")};
    models.preventionCreated = {localized("Watching for Apple Intelligence models returning",
                                          "What a clean-up set up to notice regrowth")};
    models.isDemo = true;

    CleanupReceipt derivedData;
    derivedData.id = derivedDataReceiptID();
    derivedData.actionTitle =
        localized("Clear Xcode DerivedData", "Title of a demo clean-up of Xcode's build data");
    derivedData.date = date(derivedDataCleanupDay);
    derivedData.ruleID = "xcode.derived-data";
    derivedData.ruleVersion = 1;
    derivedData.rulesetVersion = m_rulesetVersion;
    derivedData.mechanism = CleanupMechanism::trash;
    for (const FolderSize& folder : derivedDataFolders)
        derivedData.paths.push_back(
            {.originalPath = "~/Library/Developer/Xcode/DerivedData/" + std::string(folder.name),
             .trashPath = "~/.Trash/" + std::string(folder.name),
             .allocatedBytes = bytes(folder.gigabytes),
             .outcome = ReceiptPath::Outcome::movedToTrash});
    derivedData.expectedRecoveryBytes = 18'400'000'000;
    const std::int64_t derivedDataAvailable = volume(derivedDataCleanupDay, 0).availableBytes;
    derivedData.availableBytesBefore = derivedDataAvailable;
    derivedData.availableBytesAfter = derivedDataAvailable + 20'000'000;
    derivedData.verifiedFreeSpaceChange = 16'900'000'000;
    derivedData.verifiedAt = date(23.6);
    derivedData.status = CleanupReceipt::Status::verified;
    derivedData.movedToTrash = true;
    derivedData.reversible = true;
    derivedData.snapshotNote =
        localized("Difference: %@ may remain referenced by an APFS snapshot. macOS releases it "
                  "when the snapshot expires, usually within a day.",
                  "The placeholder is a size, such as 1.5 GB", {ByteFormat::string(1'500'000'000)});
    derivedData.preventionCreated = {
        localized("Budget: Xcode DerivedData above 15 GB",
                  "A storage alert a clean-up set up, named after what it watches")};
    derivedData.isDemo = true;

    return {std::move(models), std::move(derivedData)};
}

std::vector<RegrowthWatch> DemoScenario::regrowthWatches() const
{
    return {RegrowthWatch{.id = modelsWatchID(),
                          .ruleID = "apple-intelligence.models",
                          .title = localized("Apple Intelligence models",
                                             "Name of what a regrowth watch looks out for"),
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
        alert(1, localized("Xcode DerivedData", comment), "xcode.derived-data",
              Kind::sizeAbove(15'000'000'000), true, 80),
        alert(2, localized("Docker Desktop disk image", comment), "docker.desktop",
              Kind::sizeAbove(30'000'000'000), true, 70),
        alert(3, localized("Application logs", comment), "macos.user-logs",
              Kind::sizeAbove(3'000'000'000), false, 70),
        alert(4, localized("Downloads untouched for 90 days", comment), "downloads.aged",
              Kind::untouchedFiles(90, 5'000'000'000), true, 65),
        alert(5, localized("Apple Intelligence models", comment), "apple-intelligence.models",
              Kind::returnsAfterCleanup(), true, modelsRemovalDay),
    };
}

std::vector<BudgetViolation> DemoScenario::violations() const
{
    const auto& ids = alertIDs();
    const std::string_view comment = "Name of a demo storage alert";
    const std::string derivedData = localized("Xcode DerivedData", comment);
    const std::string spotify = localized("Spotify cache", comment);
    const std::string models = localized("Apple Intelligence models", comment);
    return {
        BudgetViolation{.id = Uuid::random(),
                        .budgetID = ids[1],
                        .budgetName = derivedData,
                        .date = date(45),
                        .measuredBytes = 15'040'000'000,
                        .limitBytes = 15'000'000'000,
                        .message = exceededMessage(derivedData, 15'000'000'000),
                        .resolvedAt = date(derivedDataCleanupDay),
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
