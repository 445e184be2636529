/*
 * Turns measured sizes, plan items, alerts and clean-up history into the figures and sentences of
 * the Home page. The storage part reconciles the measured groups with the disk's used space,
 * rounds them together and builds the legend in one fixed order. The opportunity part filters plan
 * items down to the ready ones, picks the best and otherwise says why there is none. The functions
 * keep no state between calls, so each result follows from the arguments and the current text
 * locale.
 */
#include "model/HomePresentation.h"

#include "support/CheckedNumber.h"
#include "support/ListText.h"
#include "support/Localized.h"
#include "support/Overloaded.h"
#include "text/ByteFormat.h"
#include "vocabulary/StorageCategory.h"

#include <QString>
#include <algorithm>

namespace korvane::app {

namespace {

// This is the order of the groups in the legend. It is separate from the enumerators' values, by
// which the byte arrays are indexed.
constexpr std::array<DisplayGroup, 6> allGroups{
    DisplayGroup::appleIntelligence, DisplayGroup::developer, DisplayGroup::virtualMachines,
    DisplayGroup::systemData,        DisplayGroup::personal,  DisplayGroup::unclassified};

// The result indexes six-element arrays without a bounds check, so the enumerators must have the
// values 0 to 5.
std::size_t index(DisplayGroup group) { return static_cast<std::size_t>(group); }

// Gives a part its id, which is not translated, unlike its title. The raw values must be listed in
// the order of the enumerators' values.
std::string caseName(DisplayGroup group)
{
    return std::string(EnumRawValues<DisplayGroup>::values[index(group)]);
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    // A sum can only overflow when both numbers have the same sign, so the sign of b tells which
    // end was passed: INT64_MAX plus 1 stays INT64_MAX, and INT64_MIN plus -1 stays INT64_MIN.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

} // namespace

std::optional<std::string> HomePresentation::Storage::Part::cleanableText() const
{
    // None for zero, so that neither the legend nor the spoken label says that nothing can be
    // cleaned up.
    if (cleanableBytes <= 0)
        return std::nullopt;
    return localized("%@ can be cleaned up",
                     "Storage legend: how much of a group can be cleaned up",
                     {ByteFormat::estimate(cleanableBytes)});
}

std::string HomePresentation::Storage::Part::accessibilityLabel() const
{
    std::string label = localized("%@, %@",
                                  "Two pieces joined by a comma: a name and its size, or a "
                                  "folder's name and a date range",
                                  {title, shown});
    // Each piece that exists is added as a sentence of its own, the cleanable size before the
    // explanation: "Name, 12 GB. 3 GB can be cleaned up. Explanation". A missing piece leaves no
    // stray full stop.
    for (const auto& piece : {cleanableText(), explanation})
        if (piece)
            label += ". " + *piece;
    return label;
}

std::vector<HomePresentation::Storage::Part> HomePresentation::Storage::cleanableParts() const
{
    // The parts are copied in legend order. storage() sets cleanable bytes on the group parts
    // alone, so the games, the unmeasured space, the remainder and the reserve get no figure from
    // it.
    std::vector<Part> out;
    for (const Part& part : parts)
        if (part.cleanableBytes > 0)
            out.push_back(part);
    return out;
}

std::string HomePresentation::inconsistencyNote()
{
    return localized("Some sizes overlap or are out of date; rescan for a fresh picture.",
                     "Home: under the storage ring when its figures don't add up");
}

std::string HomePresentation::purgeableExplanation()
{
    return localized("Purgeable space is room macOS frees by itself when it needs it: local Time "
                     "Machine snapshots, iCloud files it can download again and some caches. "
                     "System Settings counts it as free, so it shows a bigger number.",
                     "Help text of the free-space number");
}

std::string HomePresentation::groupTitle(DisplayGroup group)
{
    // There is no default, which lets the compiler warn about a new group without a title. The
    // unclassified group leaves the switch and takes the title after it.
    switch (group) {
    case DisplayGroup::appleIntelligence:
        return localized("Apple Intelligence & Siri", "Storage category");
    case DisplayGroup::developer:
        return localized("Developer data & caches", "Home: a storage group");
    case DisplayGroup::virtualMachines:
        return localized("Containers & virtual machines", "Home: a storage group");
    case DisplayGroup::systemData:
        return localized("System Data", "What macOS calls System Data in its storage settings");
    case DisplayGroup::personal:
        return localized("Backups, mail & downloads", "Home: a storage group");
    case DisplayGroup::unclassified:
        break;
    }
    return localized("Everything else", "Storage bar: the used space Korvane doesn't itemise");
}

std::optional<HomePresentation::Storage> HomePresentation::storage(
    const std::optional<VolumeStats>& volume, const std::array<std::int64_t, 6>& groupBytes,
    const std::vector<PlanItem>& selection, const std::optional<SystemDataBreakdown>& breakdown,
    std::int64_t gameBytes, std::optional<DiskMap::Unmeasured> unmeasured,
    std::int64_t sharedAgain, const std::string& furtherCauses)
{
    // Without a known disk size there is nothing to measure the parts against, so the caller gets
    // no storage at all rather than one full of zeros.
    if (!volume || volume->totalBytes < 1)
        return std::nullopt;
    std::array<std::int64_t, 6> bytes = groupBytes;
    bool systemDataTrusted = false;
    // What no measured figure holds yet, where the system's places were
    // measured: a part of its own, as on the storage map, never System Data.
    std::int64_t notMeasured = 0;
    // The breakdown's total replaces the caller's figure for System Data, and a negative total
    // becomes zero. Whether it is trusted changes no size here; it only decides how the remainder
    // is named further down.
    if (breakdown) {
        bytes[index(DisplayGroup::systemData)] = std::max<std::int64_t>(0, breakdown->shownTotal());
        systemDataTrusted = breakdown->total && !breakdown->partsExceedTotal;
        notMeasured = breakdown->notMeasuredBytes();
    }

    Storage storage;
    storage.volume = *volume;
    storage.totalBytes = volume->totalBytes;
    // Free and reserved space are held at zero or more, since both are drawn and added to the
    // scale. A disk that reports no reserve counts as zero.
    storage.freeBytes = std::max<std::int64_t>(0, volume->availableBytes);
    storage.usedBytes = volume->usedBytes();
    storage.reservedBytes = std::max<std::int64_t>(0, volume->reservedBytes.value_or(0));

    std::vector<DisplayGroup> kept;
    std::int64_t measured = 0;
    for (DisplayGroup group : allGroups) {
        // The unclassified group never becomes a measured part, even when the caller passes bytes
        // for it: that space belongs to the remainder, and counting it here would count it twice.
        // A group below one byte gets no part either.
        if (group == DisplayGroup::unclassified || bytes[index(group)] < 1)
            continue;
        kept.push_back(group);
        measured = saturatingAdd(measured, bytes[index(group)]);
    }
    const bool hasGames = gameBytes >= 1;
    if (hasGames)
        measured = saturatingAdd(measured, gameBytes);
    const bool hasNotMeasured = notMeasured >= 1;
    if (hasNotMeasured)
        measured = saturatingAdd(measured, notMeasured);
    // The parts count shared extents in each file that holds them; the used
    // space holds them once (DiskMap::Figures::sharedAgain, the map's rule).
    sharedAgain = std::max<std::int64_t>(0, sharedAgain);
    // Room is the most the parts may add up to. With 100 used and 10 shared again it is 110:
    // measured parts of 105 are consistent and leave a remainder of 5, while parts of 130 are
    // inconsistent and leave none.
    const std::int64_t room = saturatingAdd(storage.usedBytes, sharedAgain);
    // With no group kept the figures count as consistent whatever the games or the unmeasured
    // space come to. The remainder can then fall below zero, which is why it is tested for at
    // least 1 before it becomes a part.
    storage.isConsistent = kept.empty() || room >= measured;
    const std::int64_t remainder = storage.isConsistent ? room - measured : 0;
    const std::int64_t partsTotal = saturatingAdd(measured, remainder);
    // The parts can exceed the used space even when consistent. In the example of 100 used and 10
    // shared, the parts come to 110; the note then gets 0 as the changed bytes and 10 as the
    // shared ones. With 130 measured it gets 20 and 10.
    const bool overflows = !kept.empty() && partsTotal > storage.usedBytes;
    if (overflows) {
        const std::int64_t changed = std::max<std::int64_t>(0, saturatingSubtract(measured, room));
        storage.excessNote = DiskMap::excessSentence(changed, sharedAgain);
    }

    std::array<std::int64_t, 6> selected{};
    for (const PlanItem& item : selection) {
        // The group comes from the rule's category, not from the finding's own, which readyItems()
        // reads instead.
        const DisplayGroup group = displayGroup(item.finding.rule.category);
        selected[index(group)] = saturatingAdd(selected[index(group)], item.action.estimatedBytes);
    }

    // The order here is a contract: rounding returns one text per size, and the parts below find
    // theirs by position. The groups come first, then games, unmeasured space and the remainder. A
    // new kind of part must be added at the same place in both.
    std::vector<std::int64_t> shownParts;
    for (DisplayGroup group : kept)
        shownParts.push_back(bytes[index(group)]);
    if (hasGames)
        shownParts.push_back(gameBytes);
    if (hasNotMeasured)
        shownParts.push_back(notMeasured);
    const bool hasRemainder = storage.isConsistent && remainder >= 1;
    if (hasRemainder)
        shownParts.push_back(remainder);
    // All the sizes are rounded in one call against their common total, instead of each being
    // formatted alone. The reserve is left out because it isn't part of the used space.
    const RoundedBreakdown rounded =
        ByteFormat::breakdown(std::max(partsTotal, storage.usedBytes), shownParts);
    // The parts are sizes and not changes, so a leading plus sign is dropped. Other text passes
    // through as it is.
    const auto unsigned_ = [](std::string text) {
        if (text.starts_with('+'))
            text.erase(0, 1);
        return text;
    };

    // This runs over every group and not only the kept ones: a selection in a group without a part
    // is measured against 0 and so counts as clamped, though no part can show it. A selection of 5
    // in a group of 3 sets the flag too.
    for (DisplayGroup group : allGroups) {
        const std::int64_t wanted = selected[index(group)];
        const bool isKept = std::ranges::find(kept, group) != kept.end();
        const std::int64_t size = isKept ? bytes[index(group)] : 0;
        if (wanted > size)
            storage.candidateWasClamped = true;
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const DisplayGroup group = kept[i];
        Storage::Part part;
        part.id = caseName(group);
        part.group = group;
        part.title = groupTitle(group);
        part.bytes = bytes[index(group)];
        part.shown = unsigned_(rounded.parts[i]);
        // A plan item's estimate can exceed the measured group, so the cleanable share is cut to
        // the part's size: 5 selected of 3 shows 3.
        part.cleanableBytes = std::min(selected[index(group)], part.bytes);
        storage.parts.push_back(std::move(part));
    }
    if (hasGames) {
        Storage::Part part;
        part.id = gamesID;
        part.title = localized("Games", "Home: the games' folders outside the home, such as a "
                                        "Steam library on the disk");
        part.bytes = gameBytes;
        // The games' size was pushed right after the groups, so with three groups kept its text is
        // at index 3.
        part.shown = unsigned_(rounded.parts[kept.size()]);
        part.explanation = localized(
            "The games' folders outside your home folder, such as a Steam library on this disk. "
            "Games shows them one by one.",
            "Home: under Games");
        storage.parts.push_back(std::move(part));
    }
    if (hasNotMeasured) {
        Storage::Part part;
        part.id = notMeasuredID;
        part.title = localized("Not measured yet", "A size Korvane hasn't measured yet");
        part.bytes = notMeasured;
        // The index moves up by one when games precede it: three groups and games put this text at
        // 4, three groups alone at 3.
        part.shown = unsigned_(rounded.parts[kept.size() + (hasGames ? 1 : 0)]);
        // The sentences are joined by single spaces, and an empty text of further causes brings no
        // space of its own, so none is doubled.
        part.explanation = DiskMap::notMeasuredSentence(unmeasured) + " " +
                           (furtherCauses.empty() ? std::string() : furtherCauses + " ") +
                           localized("Explore Storage says why.", "Home: under Not measured yet");
        storage.parts.push_back(std::move(part));
    }
    if (hasRemainder) {
        Storage::Part part;
        part.id = everythingElseID;
        part.bytes = remainder;
        // The remainder was pushed last, under the same condition as this block, so its text is
        // the last one.
        part.shown = unsigned_(rounded.parts.back());
        // With a trusted System Data figure the rest can be named for what it holds. Otherwise it
        // may include system data too, so it keeps the general title.
        if (systemDataTrusted) {
            part.title = localized("Apps, documents, photos and macOS",
                                   "Home: the used space outside the measured groups");
            part.explanation = localized(
                "Your apps, files and photos, and macOS itself. Explore Storage shows them "
                "folder by folder.",
                "Home: under Apps, documents, photos and macOS");
        } else {
            part.title = groupTitle(DisplayGroup::unclassified);
            part.explanation = localized(
                "Apps, documents, photos and macOS. Explore Storage shows them folder by folder.",
                "Home: under the storage group Korvane doesn't break down here");
        }
        storage.parts.push_back(std::move(part));
    }
    // The reserve is a part of the legend but not of the used space, so it is formatted alone. Its
    // text is also kept on the storage for usedLine(), and the two places then show the same
    // number.
    if (storage.reservedBytes >= 1) {
        storage.reservedShown = ByteFormat::string(storage.reservedBytes);
        Storage::Part part;
        part.id = reservedID;
        part.bytes = storage.reservedBytes;
        part.shown = storage.reservedShown;
        // usedLine() makes the same choice from the same flag; change the wording of both
        // together.
        if (storage.volume.reservedForRoot) {
            part.title = localized("Reserved for the system",
                                   "Home: free blocks the file system keeps back for the system");
            part.explanation = localized(
                "Free space the file system keeps back so that the system can still work when "
                "the disk is full. Only the system may write there; it isn't used yet and isn't "
                "free for your files.",
                "Home: under Reserved for the system");
        } else {
            part.title = localized("Kept by the file system",
                                   "Home: free space the file system keeps for its own records");
            part.explanation = localized(
                "Free space the file system keeps for its own records (btrfs keeps room for its "
                "metadata), so that it can still note changes when the disk is full. No files "
                "use it yet, and it isn't free for yours.",
                "Home: under Kept by the file system");
        }
        storage.parts.push_back(std::move(part));
    }
    // When the parts exceed the used space, the rounded total is that of the parts, so the used
    // space is formatted by itself: 100 and not 110 in the example above.
    storage.usedShown = overflows ? ByteFormat::string(storage.usedBytes) : rounded.total;
    storage.totalShown = ByteFormat::string(storage.totalBytes);
    storage.freeShown = ByteFormat::string(storage.freeBytes);
    // The ring must hold every part. With 50 free, parts of 110 and a reserve of 5 the scale
    // becomes 165; when nothing exceeds the used space the disk's own size serves.
    storage.scaleBytes =
        overflows
            ? saturatingAdd(saturatingAdd(storage.freeBytes, partsTotal), storage.reservedBytes)
            : storage.totalBytes;
    return storage;
}

std::string HomePresentation::usedLine(const Storage& storage)
{
    std::string line = localized("%@ of %@ used", "Home: the used space of the disk",
                                 {storage.usedShown, storage.totalShown});
    // The same threshold as for the reserve's part, so the line names a reserve exactly when the
    // legend has one.
    if (storage.reservedBytes >= 1) {
        line += "  ·  " +
                (storage.volume.reservedForRoot
                     ? localized("%@ reserved for the system",
                                 "Home: free blocks the file system keeps for the system; the "
                                 "placeholder is a size",
                                 {storage.reservedShown})
                     : localized("%@ kept by the file system",
                                 "Home: free space the file system keeps for its own records; "
                                 "the placeholder is a size",
                                 {storage.reservedShown}));
    }
    return line;
}

// --- Opportunity ---

std::vector<PlanItem> HomePresentation::readyItems(const std::vector<PlanItem>& items,
                                                   const std::set<std::string>& cleaned)
{
    std::vector<PlanItem> ready;
    for (const PlanItem& item : items) {
        const StorageCategory category = item.finding.category;
        const SafetyLevel level = item.finding.safety.level;
        // An item has to pass every test: automatic, recommended, not permanent, no orphan
        // assessment, and a level of safe or recoverable. The three excluded categories never
        // count as ready, whatever their level. The cleaned set holds rule ids, so one cleaned
        // rule drops all its items. An item whose app is running stays in; topPick() and
        // opportunity() deal with it.
        if (item.kind != PlanItem::Kind::automatic || !item.isRecommended ||
            item.action.isPermanent() || item.hasOrphanAssessment() ||
            (level != SafetyLevel::safe && level != SafetyLevel::recoverable) ||
            category == StorageCategory::developer || category == StorageCategory::containersAndVMs ||
            category == StorageCategory::packageCaches || cleaned.contains(item.finding.rule.id))
            continue;
        ready.push_back(item);
    }
    return ready;
}

std::optional<HomePresentation::Review>
HomePresentation::topPick(const std::vector<PlanItem>& items, const std::set<std::string>& cleaned)
{
    const std::vector<PlanItem> ready = readyItems(items, cleaned);
    // The pointers lead into the local list of ready items, which must stay alive and unchanged
    // until the best one is copied into the result.
    std::vector<const PlanItem*> candidates;
    for (const PlanItem& item : ready)
        if (item.action.mechanism == CleanupMechanism::trash &&
            item.action.safety.automaticCleanupAllowed && !item.finding.safety.inUse.isRunning())
            candidates.push_back(&item);
    if (candidates.empty())
        return std::nullopt;
    // The comparison puts the better item first: more bytes, then higher priority, then the
    // smaller action id. The id settles ties, so the pick doesn't depend on the order of the list.
    // Of sizes 5, 5 and 3 with priorities 1, 2 and 9, the second wins.
    const PlanItem* best = *std::ranges::min_element(candidates, [](const PlanItem* a,
                                                                     const PlanItem* b) {
        if (a->action.estimatedBytes != b->action.estimatedBytes)
            return a->action.estimatedBytes > b->action.estimatedBytes;
        if (a->priority != b->priority)
            return a->priority > b->priority;
        return a->action.id < b->action.id;
    });
    // The count is of the other ready items, including those that weren't candidates: four ready
    // with two candidates gives 3. A candidate is itself ready, so it can't fall below zero.
    return Review{*best, static_cast<std::int64_t>(ready.size()) - 1};
}

HomePresentation::Opportunity
HomePresentation::opportunity(const std::vector<PlanItem>& items,
                              const std::set<std::string>& cleaned, bool hasScanThisRun,
                              std::optional<Date> lastChecked, const ScanState& scanState)
{
    // The order of these checks decides what the user sees. A pick comes first, so it stays up
    // while a scan runs; only without one do the scan, and then a missing scan, get their say.
    if (auto pick = topPick(items, cleaned))
        return *pick;
    if (scanState.isScanning())
        return Checking{};
    if (!hasScanThisRun)
        return NotChecked{lastChecked};
    // Without a pick, some items may still be ready but held by a running app. Those lead to the
    // waiting state; ready items that failed another of topPick()'s tests don't.
    const std::vector<PlanItem> ready = readyItems(items, cleaned);
    std::vector<const PlanItem*> waiting;
    for (const PlanItem& item : ready)
        if (item.finding.safety.inUse.isRunning())
            waiting.push_back(&item);
    if (waiting.empty())
        return NothingNeeded{lastChecked};
    std::vector<std::string> names;
    for (const PlanItem* item : waiting)
        for (const std::string& name : *item->finding.safety.inUse.runningAppNames())
            if (std::ranges::find(names, name) == names.end())
                names.push_back(name);
    // No running app gave a name, so the owners of the findings stand in and the sentence still
    // has a subject.
    if (names.empty())
        for (const PlanItem* item : waiting)
            names.push_back(item->finding.owner.name);
    WaitingForApp result;
    result.apps = ListText::conjunction(names, TextLocale::current());
    // One title for each waiting item, in plan order, so this list can be longer than that of the
    // apps.
    for (const PlanItem* item : waiting)
        result.items.push_back(item->finding.title);
    return result;
}

// --- Alerts and removed bytes ---

std::optional<HomePresentation::AlertNotice>
HomePresentation::alertNotice(const BudgetEvaluation& evaluation)
{
    if (evaluation.status != BudgetEvaluation::Status::exceeded)
        return std::nullopt;
    const BudgetRule& rule = evaluation.budget;
    return std::visit(
        Overloaded{
            [&](const BudgetRule::Kind::SizeAbove& size) -> std::optional<AlertNotice> {
                // The notice starts without a message, and one is added only if the current size
                // is known. Being over the limit is worth saying even without it.
                AlertNotice notice{rule.id,
                                   localized("%@ is over its limit",
                                             "Storage Alert notice: the alert's name",
                                             {rule.name}),
                                   std::nullopt};
                if (evaluation.currentBytes)
                    notice.message = localized(
                        "It now uses %@; the limit is %@.",
                        "Storage Alert notice: the current size and the limit",
                        {ByteFormat::string(*evaluation.currentBytes), ByteFormat::string(size.bytes)});
                return notice;
            },
            [&](const BudgetRule::Kind::UntouchedFiles& untouched) -> std::optional<AlertNotice> {
                // Without a size only the name and the days can be told. The number of days is
                // placeholder 1 because it chooses the plural form, though the name is printed
                // first.
                if (!evaluation.currentBytes)
                    return AlertNotice{rule.id,
                                       localizedPlural("%2$@: files untouched for %1$lld day",
                                                       "%2$@: files untouched for %1$lld days",
                                                       untouched.days,
                                                       "Storage Alert notice: the alert's name "
                                                       "and days",
                                                       {rule.name}),
                                       std::nullopt};
                const std::string phrase =
                    localizedPlural("untouched for %lld day", "untouched for %lld days",
                                    untouched.days,
                                    "Matched against a Storage Alert's name, never shown on its "
                                    "own");
                const QString name = QString::fromStdString(rule.name);
                const std::string size = ByteFormat::string(*evaluation.currentBytes);
                // An alert's name may already say the days. "Downloads untouched for 30 days" only
                // gets its size added, while "Old downloads" becomes "Old downloads: 2 GB
                // untouched for 30 days". The phrase is translated before it is matched, and
                // QString compares letters beyond ASCII without regard to case.
                if (name.contains(QString::fromStdString(phrase), Qt::CaseInsensitive))
                    return AlertNotice{rule.id,
                                       localized("%@: %@",
                                                 "Storage Alert notice: the alert's name and a size",
                                                 {rule.name, size}),
                                       std::nullopt};
                return AlertNotice{rule.id,
                                   localizedPlural("%2$@: %3$@ untouched for %1$lld day",
                                                   "%2$@: %3$@ untouched for %1$lld days",
                                                   untouched.days,
                                                   "Storage Alert notice: name, size and days",
                                                   {rule.name, size}),
                                   std::nullopt};
            },
            [](const BudgetRule::Kind::ReturnsAfterCleanup&) -> std::optional<AlertNotice> {
                // This kind gives no notice here, even when its status is exceeded.
                return std::nullopt;
            },
        },
        rule.kind.value);
}

std::int64_t HomePresentation::removedBytes(const std::vector<CleanupReceipt>& receipts,
                                            const std::vector<OperationRecord>& operations,
                                            std::optional<Date> start, std::optional<Date> end)
{
    // A missing date, or an end that isn't after the start, gives an empty period and so zero
    // bytes.
    if (!start || !end || !(*start < *end))
        return 0;
    // The start is left out and the end counted, so two periods that meet at a date count it once.
    // From 10 to 20, a date of 10 is outside and 20 is inside.
    const auto within = [&](Date date) { return *start < date && !(*end < date); };
    std::int64_t total = 0;
    for (const CleanupReceipt& receipt : receipts) {
        if (!receipt.movedToTrash || receipt.status == CleanupReceipt::Status::failed ||
            !within(receipt.date))
            continue;
        // The outcome is checked path by path, so a receipt that went only partly well adds just
        // the paths that left their place.
        for (const ReceiptPath& path : receipt.paths)
            if (path.outcome == ReceiptPath::Outcome::movedToTrash ||
                path.outcome == ReceiptPath::Outcome::deletedFromTrash)
                total = saturatingAdd(total, path.allocatedBytes);
    }
    using Status = OperationRecord::Status;
    using State = OperationItem::State;
    for (const OperationRecord& record : operations) {
        // Deletions from the Trash and permanent operations are left out, and so are records still
        // preparing, committing or rolling back, whose items may yet change. A record without a
        // completion date is placed by the date of its request.
        if (record.kind == OperationRecord::Kind::trashDeletion || record.isPermanent() ||
            record.status == Status::preparing || record.status == Status::committing ||
            record.status == Status::rollingBack ||
            !within(record.completedAt.value_or(record.requestedAt)))
            continue;
        for (const OperationItem& item : record.items)
            if (item.state == State::movedToTrash || item.state == State::rollbackFailed ||
                item.state == State::locationUnknown || item.state == State::goneFromTrash ||
                item.state == State::permanentlyDeleted)
                total = saturatingAdd(total, item.allocatedBytes);
    }
    return total;
}

// --- Row texts ---

std::string HomePresentation::rebuildLine(const PlanItem& item)
{
    const auto& apps = item.action.consequences.applicationsAffected;
    // The verb must agree with the subject, so a list of two or more names has its own sentence.
    // The apps affected come before the rule's owner, who is named only when there are none, and
    // an unknown owner becomes plain "Apps".
    if (apps.size() >= 2)
        return localized("%@ rebuild it when needed.", "A list of two or more app names",
                         {ListText::conjunction(apps, TextLocale::current())});
    if (apps.size() == 1)
        return localized("%@ rebuilds it when needed.", "Home: an app name", {apps.front()});
    if (item.finding.rule.owner.kind == StorageOwner::Kind::unknown)
        return localized("Apps rebuild it when needed.", "Home: a row's particular consequence");
    return localized("%@ rebuilds it when needed.", "Home: an app name",
                     {item.finding.rule.owner.name});
}

std::optional<std::string> HomePresentation::consequenceLine(const PlanItem& item)
{
    // The gravest consequence wins, and only one is told. An item that is both downloaded again
    // and regenerable gets the download line; one with none of the three gets no line.
    if (item.action.isPermanent())
        return localized("Deletes permanently. It can't be put back.",
                         "Home: a row's particular consequence");
    if (item.finding.rule.redownload.required)
        return localized("May need downloading again.", "Home: a row's particular consequence");
    if (item.finding.rule.regenerable)
        return rebuildLine(item);
    return std::nullopt;
}

std::string HomePresentation::selectionConsequenceLine(const std::vector<PlanItem>& items)
{
    // A single permanent item changes the line for the whole selection, since the promise of the
    // Trash would be untrue for it. An empty selection gets the Trash line.
    if (std::ranges::any_of(items, [](const PlanItem& item) { return item.action.isPermanent(); }))
        return localized("Some of this is deleted permanently. The review says which before "
                         "anything is removed.",
                         "Home: beside the selected size when a ticked item can't go to the Trash");
    return localized("Moves to the Trash.", "Home: what happens to the selection") + " " +
           localized("Space comes back when you empty the Trash.",
                     "Home: what happens to the selection");
}

std::string HomePresentation::reviewButtonTitle(std::int64_t bytes)
{
    return localized("Review %@…",
                     "Home: the main button; the placeholder is the size of what it reviews. "
                     "Nothing is removed until the review is confirmed.",
                     {ByteFormat::string(bytes)});
}

std::string HomePresentation::moreOnCleanUpText(std::int64_t count)
{
    return localized("%lld more on Clean Up", "Home: how many more items wait on Clean Up",
                     {count});
}

// --- Cleaned data that came back ---

const std::set<StorageCategory>& HomePresentation::cacheCategories()
{
    // Built once, at the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const std::set<StorageCategory> categories{
        StorageCategory::applicationCaches, StorageCategory::browserCaches,
        StorageCategory::creativeCaches, StorageCategory::packageCaches};
    return categories;
}

std::optional<std::string> HomePresentation::cameBackLine(const ClassificationRule* rule,
                                                          bool appleIntelligenceOn)
{
    if (!rule)
        return std::nullopt;
    // An empty note counts as none, so no blank line is shown.
    const auto note = [&]() -> std::optional<std::string> {
        if (rule->redownload.note && !rule->redownload.note->empty())
            return rule->redownload.note;
        return std::nullopt;
    };
    // Tested before the general cases, so this category never gets the sentence about caches. With
    // the feature off there is no explanation at all, not even the rule's note.
    if (rule->category == StorageCategory::appleIntelligence)
        return appleIntelligenceOn ? note() : std::nullopt;
    // A lower-case "cache" anywhere in the rule's id is enough, whatever the category. As this
    // comes before the test for logs, a log rule with such an id gets the sentence about caches.
    if (cacheCategories().contains(rule->category) || rule->id.find("cache") != std::string::npos)
        return localized("Apps recreate caches as you use them.",
                         "Home: why cleaned caches came back");
    if (rule->category == StorageCategory::logs)
        return localized("Apps write new logs as they run.", "Home: why cleaned logs came back");
    return note();
}

} // namespace korvane::app
