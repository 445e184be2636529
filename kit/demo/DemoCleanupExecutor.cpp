/*
 * Plays a clean-up through without touching the disk. Each action is first put to a live
 * CleanupExecutor built on inert services; if accepted, its targets are paced one by one, their
 * effect is recorded in the shared DemoWorld, and a receipt is written from volume readings taken
 * on either side of that record. A stop cuts the run short between targets or actions, and the
 * receipt then covers both what was started and what was not.
 */
#include "demo/DemoCleanupExecutor.h"

#include "demo/DemoTrash.h"
#include "demo/DemoVolumeInspector.h"
#include "demo/internal/InertServices.h"
#include "paths/PathText.h"
#include "platform/XdgTrash.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"

#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace korvane {

namespace {

// Passes the pointer through, so the null check runs inside the initialiser list, before the
// checker is built from the world.
std::shared_ptr<DemoWorld> checked(std::shared_ptr<DemoWorld> world)
{
    if (!world)
        throw std::invalid_argument("DemoCleanupExecutor needs a demo world");
    return world;
}

// The live executor's checks, against the fictional computer. Its Trash, tools and
// journal are inert: only validate() is ever asked of it.
CleanupExecutor makeChecker(const std::shared_ptr<DemoWorld>& world)
{
    // The validator gets the demo's paths but the real user ID, and the same home goes into the
    // Trash locations so that the two agree.
    const PathContext context = DemoScenario::pathContext();
    platform::XdgTrash::Environment trashPlaces;
    trashPlaces.home = context.home;
    trashPlaces.userID = getuid();
    return CleanupExecutor(CleanupExecutor::Services{
        .validator =
            PathValidator(context, getuid(), std::make_shared<platform::XdgTrash>(trashPlaces)),
        .trash = std::make_shared<DemoTrash>(world),
        .tools = std::make_shared<internal::RefusingToolRunner>(),
        .developerDirectory = "/Applications/Xcode.app/Contents/Developer",
        .volumeInspector = std::make_shared<DemoVolumeInspector>(world),
        .volumeURL = "/",
        .clock = std::make_shared<SystemClock>(),
        .journal = std::make_shared<internal::DiscardingJournal>(),
    });
}

} // namespace

// m_checker is built from m_world, so m_world has to stay declared first in the class; members are
// initialised in that order.
DemoCleanupExecutor::DemoCleanupExecutor(std::shared_ptr<DemoWorld> world)
    : m_world(checked(std::move(world)))
    , m_checker(makeChecker(m_world))
{
}

const std::string& DemoCleanupExecutor::unchangedNotice()
{
    // Translated on the first call and kept, so later calls return the same text even if the
    // language changes.
    static const std::string notice =
        localized("Demo Mode: nothing on this computer was changed.",
                  "The warning on every clean-up receipt made in Demo Mode");
    return notice;
}

CleanupOutcome DemoCleanupExecutor::execute(std::span<const PlanItem> items,
                                            const CleanupConfirmation& confirmation,
                                            const std::string& rulesetVersion,
                                            const ProgressSink& progress,
                                            std::stop_token stop) const
{
    const PathContext context = DemoScenario::pathContext();
    const SystemClock clock;
    CleanupOutcome outcome;
    // startsNext decides before each action whether the run goes on; it sees the stop token and
    // can write to the outcome.
    for (std::size_t index = 0; startsNext(items, index, stop, outcome); ++index) {
        const CleanupAction& action = items[index].action;
        // A refused action is skipped before the pauses and the record, so it leaves the world as
        // it was and gets no receipt.
        if (auto rejection = m_checker.validate(action, confirmation)) {
            outcome.rejections.push_back({action.id, action.title, std::move(*rejection)});
            continue;
        }
        const bool toTrash = action.mechanism == CleanupMechanism::trash;
        // Must be read before record(), as the receipt's change in free space is the difference
        // between the two readings.
        const VolumeStats before = m_world->currentVolume();

        // Targets start one after another; a stop leaves the rest in place.
        const std::size_t total = action.targets.size();
        std::size_t started = 0;
        // The first target starts even if a stop is already requested, so an accepted action with
        // targets never ends with nothing done. With three targets and a stop during the second
        // pause, started ends at 2 and the third is left. The pause itself isn't interrupted, so a
        // stop can take up to 120 ms to be noticed.
        for (; started < total && (started == 0 || !stop.stop_requested()); ++started) {
            if (progress)
                progress(CleanupProgress{action.title, static_cast<std::int64_t>(started),
                                         static_cast<std::int64_t>(total)});
            std::this_thread::sleep_for(pausePerTarget);
        }
        // A view of the started targets at the front of the list; action refers into items, so it
        // stays valid for the whole pass.
        const std::span<const FindingItem> done(action.targets.data(), started);

        std::int64_t freed = 0;
        std::vector<std::string> removed;
        std::vector<std::pair<std::string, std::int64_t>> trashed;
        for (const FindingItem& target : done) {
            // Stops at the largest value instead of overflowing when sizes are huge.
            freed = saturatingAdd(freed, target.allocatedBytes);
            removed.push_back(target.id());
        }
        // The world is told of each target under its id and its url, so that a lookup by either
        // finds it removed.
        for (const FindingItem& target : done)
            removed.push_back(target.url);
        // Keys for the world are absolute paths, while the receipt below shows the same places
        // with "~". A tool clean-up leaves this list empty.
        if (toTrash)
            for (const FindingItem& target : done)
                trashed.emplace_back(
                    context.unabbreviate(std::string(DemoScenario::trashFiles) +
                                         std::string(lastPathComponent(target.url))),
                    target.allocatedBytes);
        m_world->record(removed, freed, trashed);
        const VolumeStats after = m_world->currentVolume();

        CleanupReceipt receipt;
        receipt.id = Uuid::random();
        receipt.actionTitle = action.title;
        receipt.date = clock.now();
        receipt.ruleID = action.rule.id;
        receipt.ruleVersion = action.rule.version;
        receipt.rulesetVersion = rulesetVersion;
        receipt.mechanism = action.mechanism;
        // Runs over all targets, not just the started ones, so the receipt accounts for each of
        // them: the first `started` as done, the rest as failed.
        for (std::size_t i = 0; i < total; ++i) {
            const FindingItem& target = action.targets[i];
            const bool moved = i < started;
            if (toTrash)
                receipt.paths.push_back(ReceiptPath{
                    .originalPath = context.abbreviate(target.url),
                    .trashPath = moved ? std::optional(std::string(DemoScenario::trashFiles) +
                                                       std::string(lastPathComponent(target.url)))
                                       : std::nullopt,
                    .allocatedBytes = target.allocatedBytes,
                    .outcome =
                        moved ? ReceiptPath::Outcome::movedToTrash : ReceiptPath::Outcome::failed});
            else
                receipt.paths.push_back(ReceiptPath{
                    .originalPath = target.label,
                    .allocatedBytes = target.allocatedBytes,
                    .outcome = moved ? ReceiptPath::Outcome::removedByTool
                                     : ReceiptPath::Outcome::failed});
        }
        // Counts started targets only. If two of three targets of 100 bytes each were started, 200
        // bytes are expected.
        receipt.expectedRecoveryBytes = freed;
        receipt.availableBytesBefore = before.availableBytes;
        receipt.availableBytesAfter = after.availableBytes;
        receipt.movedToTrash = toTrash;
        receipt.reversible = toTrash;
        // Trashed bytes still take up space until the Trash is emptied, so that receipt waits. A
        // tool frees them at once, so the change can be entered as verified right away.
        if (toTrash) {
            receipt.status = CleanupReceipt::Status::awaitingTrashEmpty;
        } else {
            receipt.verifiedFreeSpaceChange = after.availableBytes - before.availableBytes;
            receipt.verifiedAt = clock.now();
            receipt.status = CleanupReceipt::Status::verified;
        }
        receipt.warnings = {unchangedNotice()};
        // Has to follow the block above, because it replaces the status set there with
        // partiallyCompleted.
        if (started < total) {
            leaveInPlace(receipt, started);
            receipt.status = CleanupReceipt::Status::partiallyCompleted;
            receipt.warnings.push_back(stoppedDuringNote(
                static_cast<std::int64_t>(total - started), action.isPermanent()));
            outcome.cancelled = true;
        }
        if (auto note = stopNote(items, index, stop))
            receipt.warnings.push_back(std::move(*note));
        // Marks the receipt as fictional, so it can be told apart from that of a real clean-up.
        receipt.isDemo = true;
        outcome.receipts.push_back(std::move(receipt));
    }
    return outcome;
}

} // namespace korvane
