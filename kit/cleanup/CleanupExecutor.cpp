#include "cleanup/CleanupExecutor.h"

#include "cleanup/InterruptedCleanup.h"
#include "cleanup/internal/ToolText.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "support/TrimmedText.h"
#include "system/CleanupTool.h"
#include "system/ReadOnlyTool.h"
#include "system/SimulatorIdentifier.h"
#include "system/SimulatorInventory.h"

#include <algorithm>
#include <iterator>
#include <cctype>
#include <cerrno>
#include <stdexcept>
#include <sys/stat.h>

namespace korvane {

namespace {

using Outcome = ReceiptPath::Outcome;

std::string itemAndReason(const std::string& label, const std::string& reason)
{
    return localized("%@: %@", "An item and why it couldn't be removed", {label, reason});
}

// "simctl couldn't remove <label>.", followed by what the tool wrote to its
// error output when it wrote anything.
std::string couldNotRemove(const std::string& label, std::string_view toolError = {})
{
    std::string sentence = localized("simctl couldn't remove %@.", "", {label});
    const std::string detail = trimmedWhiteSpace(internal::decodedUtf8(toolError));
    if (!detail.empty()) {
        sentence += " " + detail;
    }
    return sentence;
}

bool sameIdentifier(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Whether the simulator's folder is gone. A target without an absolute path
// cannot tell; then the tool's word counts.
std::optional<bool> folderIsGone(const std::string& path)
{
    if (!path.starts_with('/')) {
        return std::nullopt;
    }
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0) {
        return false;
    }
    return errno == ENOENT || errno == ENOTDIR;
}

} // namespace

// One action as it runs: its receipt, filled in target by target, and the
// journal it is recorded in.
struct CleanupExecutor::Run {
    const CleanupAction& action;
    const ProgressSink& progress;
    CleanupJournal& journal;
    const std::stop_token& stop;
    CleanupReceipt receipt;
    std::vector<std::string> warnings;
    bool journalFailed = false;
    std::size_t leftByStop = 0; // targets not started because of a stop

    std::size_t count() const { return action.targets.size(); }

    // Whether a stop keeps target `index` and those after it from starting;
    // the first target always starts, so a started action is never empty.
    // Those it keeps stay where they are: not attempted, nothing failed.
    bool stopsBefore(std::size_t index)
    {
        if (index == 0 || index >= count() || !stop.stop_requested()) {
            return false;
        }
        leftByStop = count() - index;
        leaveInPlace(receipt, index);
        return true;
    }

    void report(std::size_t index) const
    {
        if (progress) {
            progress(CleanupProgress{action.title, static_cast<std::int64_t>(index),
                                     static_cast<std::int64_t>(count())});
        }
    }

    // The receipt as it is to be found if the run ends now.
    CleanupReceipt pending() const
    {
        CleanupReceipt snapshot = receipt;
        snapshot.warnings = warnings;
        snapshot.warnings.push_back(localized(
            "Korvane stopped before this cleanup finished. Items not listed as removed were left "
            "where they were.",
            "Cleanup warning: the app ended while a cleanup was running"));
        InterruptedCleanup::settleTotals(snapshot);
        return snapshot;
    }

    // Records the receipt before the first target; false when the journal
    // refused, and then nothing may be touched.
    bool begin()
    {
        auto recorded = journal.begin(pending());
        if (!recorded) {
            journalFailed = true;
            warnings.push_back(localized("Korvane couldn't record this cleanup, so nothing was "
                                         "removed: %@",
                                         "Cleanup warning; the placeholder is the reason",
                                         {recorded.error().description()}));
        }
        return !journalFailed;
    }

    // Records `entries` in one write; false when the journal refused, and
    // then the remaining targets stay where they are (`remaining` tells
    // whether any remain, for the warning).
    bool record(std::span<const JournalEntry> entries, bool remaining = true)
    {
        if (journalFailed) {
            return false;
        }
        if (entries.empty()) {
            return true;
        }
        auto recorded = journal.recordItems(receipt.id, entries);
        if (!recorded) {
            journalFailed = true;
            if (remaining) {
                warnings.push_back(localized("Korvane couldn't record this cleanup, so the "
                                             "remaining items were left where they were: %@",
                                             "Cleanup warning; the placeholder is the reason",
                                             {recorded.error().description()}));
            }
        }
        return recorded.has_value();
    }

    // Puts the outcome of target `index` into the receipt and records it.
    void settle(std::size_t index, ReceiptPath path, std::optional<std::string> warning)
    {
        receipt.paths[index] = std::move(path);
        if (warning) {
            warnings.push_back(std::move(*warning));
        }
        const JournalEntry entry{index, receipt.paths[index], std::nullopt};
        record(std::span(&entry, 1), index + 1 < count());
    }
};

CleanupExecutor::CleanupExecutor(Services services)
    : m_services(std::move(services))
{
    if (!m_services.trash || !m_services.tools || !m_services.volumeInspector ||
        !m_services.clock || !m_services.journal) {
        throw std::invalid_argument("CleanupExecutor needs every service");
    }
}

std::shared_ptr<const CleanupExecuting> CleanupExecutor::withTrash(const TrashWrapper& wrap) const
{
    Services services = m_services;
    services.trash = wrap(m_services.trash);
    return std::make_shared<CleanupExecutor>(std::move(services));
}

std::optional<CleanupRejection>
CleanupExecutor::validate(const CleanupAction& action,
                          const CleanupConfirmation& confirmation) const
{
    using Kind = CleanupRejection::Kind;
    if (!confirmation.confirmedActionIDs.contains(action.id)) {
        return CleanupRejection::of(Kind::notConfirmed);
    }
    if (!confirmation.reviewedAffectedPaths) {
        return CleanupRejection::of(Kind::pathsNotReviewed);
    }
    if (action.mechanism == CleanupMechanism::guided ||
        action.mechanism == CleanupMechanism::none) {
        return CleanupRejection::unsupported(action.mechanism);
    }
    const ClassificationRule& rule = action.rule;
    const bool riskAboveReview = caseIndex(rule.risk) > caseIndex(SafetyLevel::review);
    if (action.mechanism != rule.cleanup.mechanism || riskAboveReview ||
        rule.cleanup.requiresAdmin || rule.cleanup.requiresRecovery ||
        !action.safety.automaticCleanupAllowed) {
        return CleanupRejection::notAutomatic(action.safety.level);
    }
    if (action.isPermanent() && !confirmation.acknowledgedPermanentActions) {
        return CleanupRejection::of(Kind::permanentNotAcknowledged);
    }
    if (action.targets.empty()) {
        return CleanupRejection::of(Kind::noValidTargets);
    }
    if (action.mechanism == CleanupMechanism::trash) {
        return std::nullopt;
    }
    if (!m_services.developerDirectory) {
        return CleanupRejection::of(Kind::toolUnavailable);
    }
    for (const FindingItem& target : action.targets) {
        if (!isSimulatorIdentifier(target.toolIdentifier.value_or(""))) {
            return CleanupRejection::of(Kind::invalidToolIdentifier);
        }
    }
    return std::nullopt;
}

CleanupOutcome CleanupExecutor::execute(std::span<const PlanItem> items,
                                        const CleanupConfirmation& confirmation,
                                        const std::string& rulesetVersion,
                                        const ProgressSink& progress,
                                        std::stop_token stop) const
{
    auto availableBytes = [this]() -> std::optional<std::int64_t> {
        auto stats = m_services.volumeInspector->stats(m_services.volumeURL);
        return stats ? std::optional<std::int64_t>(stats->availableBytes) : std::nullopt;
    };

    CleanupOutcome outcome;
    for (std::size_t index = 0; startsNext(items, index, stop, outcome); ++index) {
        const CleanupAction& action = items[index].action;
        if (const auto rejection = validate(action, confirmation)) {
            outcome.rejections.push_back(ActionRejection{action.id, action.title, *rejection});
            continue;
        }

        Run run{action, progress, *m_services.journal, stop};
        CleanupReceipt& receipt = run.receipt;
        receipt.id = Uuid::random();
        receipt.actionTitle = action.title;
        receipt.date = m_services.clock->now();
        receipt.ruleID = action.rule.id;
        receipt.ruleVersion = action.rule.version;
        receipt.rulesetVersion = rulesetVersion;
        receipt.mechanism = action.mechanism;
        receipt.movedToTrash = action.mechanism == CleanupMechanism::trash;
        receipt.reversible = receipt.movedToTrash;
        // Every target starts out as not removed; each is settled in turn.
        for (const FindingItem& target : action.targets) {
            std::string name = target.label;
            if (action.mechanism == CleanupMechanism::trash) {
                name = m_services.validator.context().abbreviate(target.url);
            } else if (action.mechanism == CleanupMechanism::simctlRuntimeDelete) {
                name = localized("%@ runtime", "A simulator runtime, e.g. iOS 18.2 runtime",
                                 {target.label});
            }
            receipt.paths.push_back(
                ReceiptPath{std::move(name), std::nullopt, target.allocatedBytes, Outcome::failed});
        }
        receipt.availableBytesBefore = availableBytes();

        if (run.begin()) {
            switch (action.mechanism) {
            case CleanupMechanism::trash:
                removeToTrash(run);
                break;
            case CleanupMechanism::simctlRuntimeDelete:
                deleteRuntimes(run);
                break;
            case CleanupMechanism::simctlDeleteUnavailable:
                deleteUnavailableSimulators(run);
                break;
            case CleanupMechanism::guided:
            case CleanupMechanism::none:
                break; // refused by validate()
            }
        }

        receipt.availableBytesAfter = availableBytes();
        receipt.date = m_services.clock->now();
        if (action.isPermanent()) {
            if (receipt.availableBytesBefore && receipt.availableBytesAfter) {
                receipt.verifiedFreeSpaceChange =
                    saturatingSubtract(*receipt.availableBytesAfter, *receipt.availableBytesBefore);
            }
            receipt.verifiedAt = m_services.clock->now();
        }
        if (run.leftByStop > 0) {
            run.warnings.push_back(stoppedDuringNote(static_cast<std::int64_t>(run.leftByStop),
                                                     action.isPermanent()));
            outcome.cancelled = true;
        }
        receipt.warnings = std::move(run.warnings);
        if (auto note = stopNote(items, index, stop)) {
            receipt.warnings.push_back(std::move(*note));
        }
        InterruptedCleanup::settleTotals(receipt);
        // The finished receipt replaces the pending one. The caller stores the
        // returned receipt too, so a failure here loses nothing.
        (void)m_services.journal->finish(receipt);
        outcome.receipts.push_back(std::move(receipt));
    }
    return outcome;
}

// Targets go in batches: each is validated, recorded as moving with its
// place in the Trash (write-ahead, one write per batch), moved (the Trash's
// flushes shared by the batch), and recorded with its outcome. A batch's
// outcomes go into the journal with the next batch's moving items, in the
// same write and flush, before anything of that batch moves; the last
// batch's on their own. Every outcome is thus on the disk before another
// item moves, at one journal flush per batch instead of two; a run stopped
// before a batch's outcomes are recorded is settled from its moving items,
// as any stopped run is.
void CleanupExecutor::removeToTrash(Run& run) const
{
    const PathContext& context = m_services.validator.context();
    const std::size_t batchSize = std::max<std::size_t>(m_services.trashBatchSize, 1);
    std::vector<JournalEntry> unrecorded; // outcomes awaiting the next journal write
    for (std::size_t start = 0; start < run.count(); start += batchSize) {
        if (run.stopsBefore(start)) {
            // What the last batch did is recorded; the rest stays in place.
            run.record(unrecorded, false);
            break;
        }
        const std::size_t end = std::min(run.count(), start + batchSize);
        if (run.journalFailed) {
            for (std::size_t i = start; i < end; ++i) {
                run.report(i);
            }
            continue;
        }
        std::vector<ValidatedTarget> validated;
        std::vector<std::size_t> indices; // of the validated targets
        std::vector<JournalEntry> outcomes;
        for (std::size_t i = start; i < end; ++i) {
            run.report(i);
            const FindingItem& target = run.action.targets[i];
            auto checked = m_services.validator.validateCleanupTarget(target.url, run.action.rule);
            if (!checked) {
                run.warnings.push_back(itemAndReason(target.label, checked.error().description()));
                outcomes.push_back(JournalEntry{i, run.receipt.paths[i], std::nullopt});
                continue;
            }
            validated.push_back(std::move(*checked));
            indices.push_back(i);
        }

        auto moved = m_services.trash->trashItems(
            validated, [&](std::span<const std::optional<std::string>> places) {
                std::vector<JournalEntry> moving = std::move(unrecorded);
                unrecorded.clear();
                for (std::size_t k = 0; k < places.size(); ++k) {
                    if (!places[k]) {
                        continue;
                    }
                    ReceiptPath path = run.receipt.paths[indices[k]];
                    path.outcome = Outcome::moving;
                    path.trashPath = context.abbreviate(*places[k]);
                    const FileIdentity& item = validated[k].item;
                    moving.push_back(JournalEntry{indices[k], std::move(path),
                                                  ItemIdentity{item.device, item.inode}});
                }
                return run.record(moving);
            });

        // What moved is in the receipt whatever the journal said.
        for (std::size_t k = 0; k < moved.size(); ++k) {
            const std::size_t i = indices[k];
            ReceiptPath& path = run.receipt.paths[i];
            if (moved[k]) {
                if (*moved[k]) {
                    path.trashPath = context.abbreviate(**moved[k]);
                }
                path.outcome = Outcome::movedToTrash;
                path.movedIdentity = ItemIdentity{validated[k].item.device, validated[k].item.inode};
            } else if (!run.journalFailed) {
                TrashOperationError error = moved[k].error();
                if (auto* refused = std::get_if<PathValidationError>(&error.reason);
                    refused && !refused->text.empty() &&
                    refused->kind == PathValidationError::Kind::isSymbolicLink) {
                    // The linked folder as the user knows it.
                    refused->text = m_services.validator.canonical().abbreviate(refused->text);
                }
                run.warnings.push_back(
                    itemAndReason(run.action.targets[i].label, error.description()));
            }
            outcomes.push_back(JournalEntry{i, path, std::nullopt});
        }
        if (!run.journalFailed) {
            std::ranges::sort(outcomes, {}, &JournalEntry::index);
            std::ranges::move(outcomes, std::back_inserter(unrecorded));
            if (end == run.count()) {
                run.record(unrecorded, false);
            }
        }
    }
}

void CleanupExecutor::deleteRuntimes(Run& run) const
{
    const auto& developerDirectory = m_services.developerDirectory;
    for (std::size_t i = 0; i < run.count() && !run.stopsBefore(i); ++i) {
        run.report(i);
        if (run.journalFailed) {
            continue;
        }
        const FindingItem& target = run.action.targets[i];
        ReceiptPath path = run.receipt.paths[i];
        const auto invocation =
            developerDirectory && target.toolIdentifier
                ? CleanupTool::simctlRuntimeDelete(*developerDirectory, *target.toolIdentifier)
                : std::nullopt;
        if (!invocation) {
            run.settle(i, std::move(path), std::nullopt);
            continue;
        }
        const auto output = m_services.tools->run(*invocation, CleanupTool::simctlDeleteTimeout);
        if (!output) {
            run.settle(i, std::move(path), couldNotRemove(target.label));
            continue;
        }
        if (output->succeeded()) {
            path.outcome = Outcome::removedByTool;
            run.settle(i, std::move(path), std::nullopt);
            continue;
        }
        run.settle(i, std::move(path), couldNotRemove(target.label, output->standardError));
    }
}

// "simctl delete unavailable" deletes every simulator the tool finds
// unavailable at that moment, confirmed or not. Instead each confirmed
// simulator is deleted by its identifier, after the tool's list shows it is
// still there and still unavailable, and counts as removed when its folder is
// gone.
void CleanupExecutor::deleteUnavailableSimulators(Run& run) const
{
    const auto& developerDirectory = m_services.developerDirectory;
    const auto listing =
        developerDirectory ? ReadOnlyTool::simctlDeviceList(*developerDirectory) : std::nullopt;
    if (!listing) {
        for (std::size_t i = 0; i < run.count(); ++i) {
            run.report(i);
        }
        run.warnings.push_back(localized("simctl couldn't delete unavailable simulators.", ""));
        return;
    }
    for (std::size_t i = 0; i < run.count() && !run.stopsBefore(i); ++i) {
        run.report(i);
        if (run.journalFailed) {
            continue;
        }
        const FindingItem& target = run.action.targets[i];
        ReceiptPath path = run.receipt.paths[i];
        const std::string identifier = target.toolIdentifier.value_or("");
        std::optional<std::string> warning;
        bool toolSucceeded = false;
        if (!isSimulatorIdentifier(identifier)) {
            warning = couldNotRemove(target.label);
        } else if (const auto listed =
                       m_services.tools->run(*listing, ReadOnlyTool::simctlListTimeout);
                   !listed || !listed->succeeded()) {
            warning = couldNotRemove(target.label);
        } else {
            const std::vector<SimulatorDevice> devices =
                SimulatorInventory::devices(listed->standardOutput);
            const auto device = std::ranges::find_if(devices, [&](const SimulatorDevice& device) {
                return sameIdentifier(device.udid, identifier);
            });
            if (device == devices.end()) {
                // Already gone; its folder tells.
            } else if (device->isAvailable) {
                warning = localized("%@ is available again, so Korvane left it in place.",
                                    "Cleanup warning; the placeholder is a simulator's name",
                                    {target.label});
            } else if (const auto deletion =
                           CleanupTool::simctlDelete(*developerDirectory, identifier)) {
                // The same simctl in the same developer folder as the list.
                const auto output =
                    m_services.tools->run(*deletion, CleanupTool::simctlDeleteTimeout);
                toolSucceeded = output && output->succeeded();
                if (!toolSucceeded) {
                    warning = couldNotRemove(target.label,
                                             output ? output->standardError : std::string_view());
                }
            } else {
                warning = couldNotRemove(target.label);
            }
        }
        const bool gone = folderIsGone(target.url).value_or(toolSucceeded);
        if (gone) {
            path.outcome = Outcome::removedByTool;
            warning.reset();
        } else if (!warning) {
            warning = couldNotRemove(target.label);
        }
        run.settle(i, std::move(path), std::move(warning));
    }
}

} // namespace korvane
