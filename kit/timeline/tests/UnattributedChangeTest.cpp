#include "timeline/UnattributedChange.h"

#include "testing/HistoryBuilders.h"

#include <gtest/gtest.h>

namespace korvane::unattributed_change_test {
namespace {

using namespace korvane::testing;

const TimelineEngine engine(std::vector<ClassificationRule>{});

// A snapshot whose freeable space (important minus available) is `freeable`
// and whose backup snapshots are `dates` (none: no local snapshot list).
StorageSnapshot withSnapshots(double seconds, std::int64_t freeable,
                              std::optional<std::vector<Date>> dates)
{
    StorageSnapshot value = snapshot(seconds);
    value.volume.importantAvailableBytes = value.volume.availableBytes + freeable;
    value.system = SystemFacts{};
    if (dates) {
        value.system->localSnapshots = LocalSnapshotInfo{*dates, 0, true, false};
    }
    return value;
}

SnapshotDelta deltaOf(std::int64_t usedDelta, std::map<std::string, std::int64_t> ruleDeltas = {})
{
    SnapshotDelta delta;
    delta.usedDelta = usedDelta;
    delta.ruleDeltas = std::move(ruleDeltas);
    return delta;
}

CleanupReceipt trashReceipt(double seconds, std::int64_t bytes, std::optional<double> verified)
{
    CleanupReceipt receipt;
    receipt.date = at(seconds);
    receipt.movedToTrash = true;
    receipt.paths = {ReceiptPath{"~/a", "~/.Trash/a", bytes, ReceiptPath::Outcome::movedToTrash},
                     ReceiptPath{"~/b", std::nullopt, bytes, ReceiptPath::Outcome::failed}};
    if (verified) {
        receipt.verifiedAt = at(*verified);
    }
    return receipt;
}

TEST(UnattributedChangeTest, timeMachineEstimate)
{
    const std::vector<Date> one{at(start - day)};
    const std::vector<Date> two{at(start - day), at(start + 3600)};
    EXPECT_EQ(timeMachineEstimate(withSnapshots(start, 2 * GB, one),
                                  withSnapshots(start + day, 7 * GB, two)),
              5 * GB);
    EXPECT_EQ(timeMachineEstimate(withSnapshots(start, 7 * GB, two),
                                  withSnapshots(start + day, 2 * GB, one)),
              -5 * GB);
    // The same snapshot dates: no estimate, however much the freeable space moved.
    EXPECT_FALSE(
        timeMachineEstimate(withSnapshots(start, 0, one), withSnapshots(start + day, 9 * GB, one)));
    // An older scan without the list.
    EXPECT_FALSE(timeMachineEstimate(withSnapshots(start, 0, std::nullopt),
                                     withSnapshots(start + day, 9 * GB, two)));
    EXPECT_FALSE(timeMachineEstimate(snapshot(start), snapshot(start + day)));
}

TEST(UnattributedChangeTest, timeMachineEventFromTheGroupThreshold)
{
    const StorageSnapshot newer = snapshot(start + day);
    EXPECT_FALSE(timeMachineEvent(engine, GB - 1, newer));
    EXPECT_FALSE(timeMachineEvent(engine, std::nullopt, newer));
    const auto grew = timeMachineEvent(engine, GB, newer);
    ASSERT_TRUE(grew);
    EXPECT_EQ(grew->id, "systemData-timeMachineSnapshots-1700086400");
    EXPECT_EQ(grew->kind, StorageEvent::Kind::growth);
    EXPECT_EQ(grew->title, "Backup snapshots likely grew 1 GB");
    EXPECT_EQ(grew->causeLabel, "Likely cause");
    EXPECT_EQ(grew->cause, "The backup snapshots changed, and the space the system can free "
                           "went up by about as much.");
    EXPECT_EQ(grew->deltaBytes, GB);
    EXPECT_EQ(grew->attribution, AttributionKind::inferred);
    EXPECT_EQ(grew->confidence, Confidence::medium);
    EXPECT_FALSE(grew->isMeasured);
    const auto shrank = timeMachineEvent(engine, -4'200 * MB, newer);
    ASSERT_TRUE(shrank);
    EXPECT_EQ(shrank->kind, StorageEvent::Kind::decrease);
    EXPECT_EQ(shrank->title, "Backup snapshots likely shrank 4.2 GB");
}

TEST(UnattributedChangeTest, whatIsLeftAndWhetherItIsReported)
{
    TimelineEngine pending = engine;
    pending.foldersPending = {42};
    TimelineEngine::FolderAttribution turnsSign;
    turnsSign.explained = 8 * GB;
    TimelineEngine::FolderAttribution explainsSome;
    explainsSome.explained = 2 * GB;
    explainsSome.viewRuleDelta = GB;

    struct Case {
        const char* name;
        const TimelineEngine& engine;
        SnapshotDelta delta;
        const TimelineEngine::FolderAttribution* attribution;
        std::int64_t parts;
        std::int64_t gamesOutside;
        std::optional<std::int64_t> estimate;
        std::optional<std::int64_t> reported;
    };
    const Case cases[] = {
        {"exactly the threshold", engine, deltaOf(3 * GB), nullptr, 0, 0, {}, 3 * GB},
        {"a byte less", engine, deltaOf(3 * GB - 1), nullptr, 0, 0, {}, std::nullopt},
        {"recipes explain part",
         engine,
         deltaOf(10 * GB, {{"a", 4 * GB}}),
         nullptr,
         0,
         0,
         {},
         6 * GB},
        {"shrinking", engine, deltaOf(-4 * GB), nullptr, 0, 0, {}, -4 * GB},
        {"parts and games outside the home folder",
         engine,
         deltaOf(10 * GB),
         nullptr,
         2 * GB,
         3 * GB,
         {},
         5 * GB},
        {"folders explain some, views add",
         engine,
         deltaOf(6 * GB),
         &explainsSome,
         0,
         0,
         {},
         5 * GB},
        {"folders turn the sign", engine, deltaOf(5 * GB), &turnsSign, 0, 0, {}, std::nullopt},
        {"a larger estimate of the same sign", engine, deltaOf(5 * GB), nullptr, 0, 0, 9 * GB,
         std::nullopt},
        {"a smaller estimate of the same sign", engine, deltaOf(5 * GB), nullptr, 0, 0, GB, 4 * GB},
        {"an estimate below the group threshold", engine, deltaOf(3'500 * MB), nullptr, 0, 0,
         GB - 1, 3'500 * MB},
        {"an estimate of the opposite sign", engine, deltaOf(5 * GB), nullptr, 0, 0, -9 * GB,
         5 * GB},
        {"folder sizes still pending", pending, deltaOf(9 * GB), nullptr, 0, 0, {}, std::nullopt},
        {"pending, but with an attribution",
         pending,
         deltaOf(9 * GB),
         &explainsSome,
         0,
         0,
         {},
         8 * GB},
    };
    StorageSnapshot newer = snapshot(start + day);
    newer.id = 42;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto event =
            unattributedEvent(c.engine, snapshot(start), newer,
                              {c.delta, {}, c.attribution, c.parts, c.gamesOutside, c.estimate});
        EXPECT_EQ(event ? event->deltaBytes : std::nullopt, c.reported);
    }
}

TEST(UnattributedChangeTest, korvanesOwnTrashMovesAndTheEmptiedTrash)
{
    const StorageSnapshot older = snapshot(start);
    const StorageSnapshot newer = snapshot(start + day);
    // 5 GB moved to the Trash in the step: the recipes shrank, used space did not.
    const std::vector<CleanupReceipt> moved{trashReceipt(start + 3600, 5 * GB, std::nullopt)};
    EXPECT_FALSE(unattributedEvent(engine, older, newer,
                                   {deltaOf(0, {{"caches", -5 * GB}}), moved, nullptr, 0, 0, {}}));

    const auto shrinkWith = [&](double verified, std::int64_t shrink) {
        const std::vector<CleanupReceipt> receipts{trashReceipt(start - day, GB, verified)};
        return unattributedEvent(engine, older, newer,
                                 {deltaOf(shrink), receipts, nullptr, 0, 0, {}});
    };
    auto event = shrinkWith(start + day + 600, -4 * GB);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->id, "unattributed-1700086400");
    EXPECT_EQ(event->title, "Used storage shrank 4 GB elsewhere on your computer");
    EXPECT_EQ(event->causeLabel, "Likely cause");
    EXPECT_EQ(event->cause, "The Trash was emptied after a Korvane cleanup.");
    // What the figure counts: the step's change of used space, and the part
    // of it no measured place holds.
    const std::string counts = "Used storage changed by \u22124 GB since the scan before; this "
                               "is the part of it that no place Korvane measures holds.";
    EXPECT_EQ(event->detail, counts);
    EXPECT_EQ(event->confidence, Confidence::medium);

    event = shrinkWith(start + day + 601, -4 * GB);
    ASSERT_TRUE(event);
    EXPECT_FALSE(event->cause);
    EXPECT_EQ(event->detail, counts + " It may come from apps, the system, or places Korvane "
                                      "doesn't measure.");
    EXPECT_EQ(event->confidence, Confidence::low);
    EXPECT_EQ(event->attribution, AttributionKind::inferred);
    EXPECT_TRUE(event->isMeasured);

    EXPECT_FALSE(shrinkWith(start + 3600, -2 * GB));
}

TEST(UnattributedChangeTest, trashReceiptsInTheStep)
{
    const StorageSnapshot older = snapshot(start);
    const StorageSnapshot newer = snapshot(start + day);
    struct Case {
        const char* name;
        CleanupReceipt receipt;
        bool move;
        bool emptied;
    };
    CleanupReceipt notTrash = trashReceipt(start + 10, GB, start + 20);
    notTrash.movedToTrash = false;
    const Case cases[] = {
        {"in the step, verified in it", trashReceipt(start + 10, GB, start + 20), true, true},
        {"at the newer snapshot", trashReceipt(start + day, GB, std::nullopt), true, false},
        {"at the older snapshot", trashReceipt(start, GB, start + 20), false, true},
        {"earlier, verified at the older snapshot", trashReceipt(start - 10, GB, start), false,
         false},
        {"after the newer snapshot", trashReceipt(start + day + 1, GB, start + day + 2), false,
         false},
        {"nothing moved to the Trash", notTrash, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isTrashMove(c.receipt, older, newer), c.move);
        EXPECT_EQ(trashEmptied(c.receipt, older, newer), c.emptied);
    }
}

} // namespace
} // namespace korvane::unattributed_change_test
