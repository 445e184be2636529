#include "timeline/StepExplanation.h"

#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "text/TextLanguage.h"
#include "timeline/ContributorTitle.h"
#include "timeline/CoverageEvents.h"
#include "timeline/FolderChangeText.h"
#include "timeline/TimelineEngine.h"
#include "timeline/TimelineOrder.h"
#include "timeline/UnattributedChange.h"
#include "timeline/internal/ByteMath.h"
#include "timeline/internal/EventText.h"
#include "timeline/internal/FolderPath.h"
#include "timeline/internal/GameSteps.h"

#include <algorithm>
#include <set>

namespace korvane {

namespace {

using PartID = SystemDataBreakdown::PartID;

constexpr std::size_t maximumContributors = 4;
constexpr std::size_t listedContributors = 3;
constexpr double dominantShare = 0.6;
constexpr std::string_view subjectPlaceholder = "{subject}";

std::size_t groupRank(const EventBucket& bucket)
{
    for (std::size_t i = 0; i < caseCount<EventGroup>(); ++i) {
        if (bucket.id == EnumRawValues<EventGroup>::values[i]) {
            return i;
        }
    }
    return static_cast<std::size_t>(EventGroup::systemData);
}

std::size_t partRank(const EventBucket& bucket)
{
    constexpr std::string_view prefix = "systemData-";
    if (bucket.id.starts_with(prefix)) {
        const std::string_view raw = std::string_view(bucket.id).substr(prefix.size());
        for (std::size_t i = 0; i < caseCount<PartID>(); ++i) {
            if (raw == EnumRawValues<PartID>::values[i]) {
                return i;
            }
        }
    }
    return 0;
}

// The working state of one step: the groups in the order they first appeared,
// their members and the part changes the system facts report.
struct Groups {
    std::vector<EventBucket> keys;
    std::map<std::string, std::vector<NamedChange>> members; // by bucket id
    std::map<std::string, std::int64_t> partBytes;           // by bucket id
    std::int64_t partsTotal = 0;

    void addMember(const EventBucket& key, NamedChange member)
    {
        auto [slot, inserted] = members.try_emplace(key.id);
        if (inserted && !partBytes.contains(key.id)) {
            keys.push_back(key);
        }
        slot->second.push_back(std::move(member));
    }

    void addPart(const EventBucket& key, std::int64_t bytes)
    {
        if (!members.contains(key.id) && !partBytes.contains(key.id)) {
            keys.push_back(key);
        }
        std::int64_t& sum = partBytes[key.id];
        sum = saturatingAdd(sum, bytes);
        partsTotal = saturatingAdd(partsTotal, bytes);
    }
};

std::string replacingSubject(std::string text, const std::string& subject)
{
    for (std::size_t at = text.find(subjectPlaceholder); at != std::string::npos;
         at = text.find(subjectPlaceholder, at + subject.size())) {
        text.replace(at, subjectPlaceholder.size(), subject);
    }
    return text;
}

const RuleMeasurement* measurementOf(const StorageSnapshot& snapshot, const std::string& id)
{
    const auto found = snapshot.measurements.find(id);
    return found == snapshot.measurements.end() ? nullptr : &found->second;
}

// The cause of a growth that one recipe dominates: its own growth cause (or
// "<title> grew") with what is new inside it, and the update it followed.
void explainDominant(const TimelineEngine& engine, const ClassificationRule& rule,
                     const NamedChange& top, const StorageSnapshot& older,
                     const StorageSnapshot& newer, std::span<const OSUpdateRecord> updates,
                     StorageEvent& event)
{
    const RuleMeasurement* before = measurementOf(older, top.name);
    const RuleMeasurement* after = measurementOf(newer, top.name);
    std::set<std::string> fresh;
    if (after) {
        fresh.insert(after->subjects.begin(), after->subjects.end());
    }
    if (before) {
        for (const std::string& subject : before->subjects) {
            fresh.erase(subject);
        }
    }
    std::string subjectText;
    if (!fresh.empty()) {
        const std::vector<std::string> names(fresh.begin(), fresh.end()); // ascending
        subjectText = localized(" (%@)",
                                "What's new inside a location, in brackets after its cause, e.g. "
                                "(iOS 18.2)",
                                {TextLanguage::nameList(names)});
    }
    const std::string base =
        rule.growthCause
            ? *rule.growthCause
            : localized("%@ grew", "Why a group grew, when the rule has no cause of its own",
                        {rule.title});
    const std::string causeText = replacingSubject(base, subjectText);

    std::vector<OSUpdateRecord> inWindow;
    for (const OSUpdateRecord& update : updates) {
        if (isInUpdateWindow(engine, update, newer)) {
            inWindow.push_back(update);
        }
    }
    if (const auto update = latestUpdate(inWindow)) {
        event.causeLabel = causeLabel(AttributionKind::inferred);
        event.cause = localized("%@ after the %@ update.",
                                "A cause and the update it followed, e.g. Xcode downloaded "
                                "simulator runtimes after the macOS 15.1 update.",
                                {causeText, update->displayName});
        event.attribution = AttributionKind::inferred;
        event.confidence =
            rule.confidence == Confidence::low ? Confidence::low : Confidence::medium;
    } else {
        event.causeLabel = causeLabel(rule.attribution);
        event.cause = localized("%@.",
                                "A cause as a sentence: the placeholder is the cause, the full "
                                "stop ends it",
                                {causeText});
        event.attribution = rule.attribution;
        event.confidence = rule.confidence;
    }
    if (after && after->allocatedBytes == top.bytes && before && before->allocatedBytes == 0) {
        event.kind = StorageEvent::Kind::appeared;
    }
}

std::optional<StorageEvent> groupEvent(const TimelineEngine& engine, const EventBucket& key,
                                       const Groups& groups, const StorageSnapshot& older,
                                       const StorageSnapshot& newer,
                                       std::span<const OSUpdateRecord> updates,
                                       const std::map<std::string, std::int64_t>& gameFolders)
{
    std::vector<NamedChange> members;
    if (const auto found = groups.members.find(key.id); found != groups.members.end()) {
        members = found->second;
    }
    const std::int64_t partBytes = internal::sizeOf(groups.partBytes, key.id);
    std::int64_t total = partBytes;
    for (const NamedChange& member : members) {
        total = saturatingAdd(total, member.bytes);
    }
    if (!internal::reaches(total, engine.groupEventThreshold)) {
        return std::nullopt;
    }
    sortSigned(members, total);
    const auto significant = TimelineEngine::significantMembers(members, total);

    StorageEvent event;
    event.id = key.id + "-" + internal::snapshotText(newer);
    event.date = newer.date;
    event.kind = total > 0 ? StorageEvent::Kind::growth : StorageEvent::Kind::decrease;
    const std::string size = ByteFormat::sizeOfChange(total);
    event.title = total > 0 ? localized("%@ increased by %@",
                                        "A group's change, e.g. Developer data increased by 4.2 GB",
                                        {key.title, size})
                            : localized("%@ decreased by %@",
                                        "A group's change, e.g. Developer data decreased by 4.2 GB",
                                        {key.title, size});
    event.deltaBytes = total;
    for (std::size_t i = 0; i < significant.size() && i < maximumContributors; ++i) {
        event.contributors.push_back(eventContributor(engine, significant[i], newer));
    }
    for (const NamedChange& member : members) {
        event.ruleIDs.push_back(member.name);
    }
    const auto owners = engine.ownerIDs(members);
    const std::set<std::string> distinctOwners(owners.begin(), owners.end());
    event.ownerIDs.assign(distinctOwners.begin(), distinctOwners.end());
    event.attribution = AttributionKind::identified;
    event.confidence = Confidence::high;
    event.isMeasured = true;

    const ClassificationRule* dominantRule = nullptr;
    if (total > 0 && !members.empty() &&
        static_cast<double>(members.front().bytes) >= dominantShare * static_cast<double>(total)) {
        if (const auto rule = engine.rules.find(members.front().name); rule != engine.rules.end()) {
            dominantRule = &rule->second;
        }
    }
    if (total <= 0) {
        event.detail =
            localized("Korvane didn't make this change. Apps or macOS may have cleaned up "
                      "after themselves.",
                      "Said of a group that shrank without a Korvane cleanup");
        event.attribution = AttributionKind::inferred;
    } else if (dominantRule) {
        explainDominant(engine, *dominantRule, members.front(), older, newer, updates, event);
    } else if (!event.contributors.empty()) {
        std::vector<std::string> items;
        for (std::size_t i = 0; i < event.contributors.size() && i < listedContributors; ++i) {
            items.push_back(
                nameAndChangeItem(event.contributors[i].title, event.contributors[i].bytes));
        }
        event.detail = localized("Largest contributors: %@.",
                                 "The placeholder is a list of names with their changes",
                                 {TextLanguage::nameList(items)});
    } else {
        event.detail =
            partBytes != 0 && members.empty()
                ? localized("macOS reported this growth. Korvane can't see which files it is.",
                            "Said of System Data growth that only macOS's own figures show")
                : localized("Spread across many small changes. No single location stands out.",
                            "Said of a group change made of many small changes");
        event.attribution = AttributionKind::inferred;
        event.confidence = Confidence::low;
    }

    const auto notes =
        engine.appFolderNotes(engine.appDataMembers(members), older, newer, gameFolders);
    if (!notes.empty()) {
        std::string detail = event.detail.value_or("");
        for (const std::string& note : notes) {
            if (!detail.empty()) {
                detail += ' ';
            }
            detail += note;
        }
        event.detail = std::move(detail);
    }
    return event;
}

std::int64_t gamesOutsideHome(const std::vector<internal::GameStepChange>& changes)
{
    std::int64_t total = 0;
    for (const auto& change : changes) {
        const auto& places = change.entry.item.places;
        if (std::ranges::any_of(places, [](const GameCatalog::Item::Place& place) {
                return place.kind == GameCatalog::Item::Place::Case::outsideHome;
            })) {
            total = saturatingAdd(total, change.bytes);
        }
    }
    return total;
}

} // namespace

EventBucket EventBucket::make(EventGroup group, std::optional<PartID> part)
{
    if (group == EventGroup::systemData && part) {
        return {"systemData-" + std::string(rawValue(*part)), korvane::title(*part)};
    }
    return {std::string(rawValue(group)), korvane::title(group)};
}

std::optional<EventGroup> groupOfEventID(std::string_view eventID)
{
    // The group's raw value holds no "-", the seconds may: match the prefix.
    for (EventGroup group : allCases<EventGroup>()) {
        const std::string_view raw = rawValue(group);
        if (eventID.size() > raw.size() && eventID.starts_with(raw) && eventID[raw.size()] == '-' &&
            internal::isSnapshotText(eventID.substr(raw.size() + 1))) {
            return group;
        }
    }
    return std::nullopt;
}

bool precedesInGroupOrder(const EventBucket& a, const EventBucket& b)
{
    const std::size_t rankA = groupRank(a);
    const std::size_t rankB = groupRank(b);
    return rankA != rankB ? rankA < rankB : partRank(a) < partRank(b);
}

EventContributor eventContributor(const TimelineEngine& engine, const NamedChange& change,
                                  const StorageSnapshot& newer)
{
    return {change.name, contributorTitle(engine, change.name, &newer), change.bytes};
}

bool isInUpdateWindow(const TimelineEngine& engine, const OSUpdateRecord& update,
                      const StorageSnapshot& snapshot)
{
    return update.date <= snapshot.date &&
           update.date >= snapshot.date.addingSeconds(-engine.correlationWindow);
}

std::vector<StorageEvent> explainStep(const TimelineEngine& engine, const StorageSnapshot& older,
                                      const StorageSnapshot& newer,
                                      std::span<const CleanupReceipt> receipts,
                                      std::span<const OSUpdateRecord> updates,
                                      const std::map<std::string, std::int64_t>& notChecked,
                                      const std::map<std::string, std::int64_t>& checkedAgain)
{
    const SnapshotDelta delta = engine.delta(older, newer);

    std::set<std::string> cleaned;
    for (const CleanupReceipt& receipt : receipts) {
        if (receipt.date > older.date && receipt.date <= newer.date) {
            cleaned.insert(receipt.ruleID);
        }
    }

    internal::GameStep games = internal::gameStep(engine, older, newer);
    const internal::GameClaims claims =
        internal::gameClaims(engine, games.changes, delta.ruleDeltas);

    Groups groups;
    for (const auto& [id, change] : delta.ruleDeltas) {
        const std::int64_t bytes = saturatingSubtract(change, internal::sizeOf(claims.byRule, id));
        const RuleMeasurement* measurement = measurementOf(newer, id);
        if (bytes == 0 || !measurement || (bytes < 0 && cleaned.contains(id))) {
            continue;
        }
        groups.addMember(EventBucket::make(eventGroup(measurement->category),
                                           SystemDataBreakdown::partOf(*measurement)),
                         {id, bytes});
    }

    if (older.system && newer.system) {
        for (const auto& [part, bytes] :
             SystemDataBreakdown::reportedChanges(*older.system, *newer.system)) {
            if (bytes != 0) {
                groups.addPart(EventBucket::make(EventGroup::systemData, part), bytes);
            }
        }
    }

    const std::optional<std::int64_t> estimate = timeMachineEstimate(older, newer);
    std::ranges::stable_sort(groups.keys, precedesInGroupOrder);

    std::vector<StorageEvent> events;
    for (const EventBucket& key : groups.keys) {
        if (auto event = groupEvent(engine, key, groups, older, newer, updates, claims.byFolder)) {
            events.push_back(std::move(*event));
        }
    }
    if (auto event = timeMachineEvent(engine, estimate, newer)) {
        events.push_back(std::move(*event));
    }
    auto attribution = engine.folderAttribution(older, newer, delta.ruleDeltas, true);
    if (attribution) {
        internal::subtractGameChanges(games.changes, *attribution);
        for (StorageEvent& event : engine.folderEvents(*attribution, newer)) {
            events.push_back(std::move(event));
        }
    }
    for (StorageEvent& event : games.events) {
        events.push_back(std::move(event));
    }
    const UnattributedInputs inputs{delta,
                                    receipts,
                                    attribution ? &*attribution : nullptr,
                                    groups.partsTotal,
                                    gamesOutsideHome(games.changes),
                                    estimate};
    if (auto event = unattributedEvent(engine, older, newer, inputs)) {
        events.push_back(std::move(*event));
    }
    if (!notChecked.empty()) {
        events.push_back(notCheckedEvent(engine, notChecked, older, newer));
    }
    if (!checkedAgain.empty()) {
        events.push_back(checkedAgainEvent(engine, checkedAgain, newer));
    }
    if (auto event = newlyMeasuredEvent(engine, delta.newlyMeasured, checkedAgain, newer)) {
        events.push_back(std::move(*event));
    }
    return events;
}

} // namespace korvane
