/*
 * Turns measured changes, snapshot counts and game sizes into the localized sentences shown for
 * System Data. Amounts are first classed by direction, certainty and significance, then a day or
 * period is named, and the class picks one sentence from a small table. Functions that return an
 * optional give nothing when there is nothing worth saying, so the caller can leave the line out.
 * No state is kept: the time and locale come in as arguments where a text needs them.
 */
#include "model/SystemDataWording.h"

#include "support/CheckedNumber.h"
#include "support/DateText.h"
#include "support/EnumText.h"
#include "support/ListText.h"
#include "support/Localized.h"
#include "text/ByteFormat.h"
#include "timeline/RelativePeriod.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace korvane::app::SystemDataPresentation {

namespace {

// These comments go to the translators with the text. Weekday and date have one each because the
// English around them is the same and the comment says which is meant.
constexpr std::string_view weekdayComment = "System Data: the day is a weekday, e.g. Tuesday";
constexpr std::string_view dateComment = "System Data: the day is a day and month, e.g. 3 October";
constexpr std::string_view sentenceComment =
    "System Data: how a part changed; the size, the period and the day as shown";

using Four = std::array<std::string_view, 4>;

// The tables of four are laid out as grew, shrank, likely grew, likely shrank. The enumerators
// must keep that order and start at zero, or sentences would be picked for the wrong kind.
std::size_t index(ChangeKind kind)
{
    return static_cast<std::size_t>(kind);
}

std::int64_t magnitude(std::int64_t bytes)
{
    // The lowest 64-bit value has no positive counterpart and std::abs on it is undefined, so it
    // becomes the highest value, one byte short.
    return bytes == INT64_MIN ? INT64_MAX : std::abs(bytes);
}

// Takes growth and shrinkage alike; an amount exactly at the threshold counts.
bool significant(std::int64_t bytes)
{
    return magnitude(bytes) >= significantChangeBytes;
}

// A keyed sentence: its key and English text by kind, and the grew kind's
// "likely an update" form.
std::string keyed(ChangeKind kind, bool likelyUpdate, const Four& keys, const Four& english,
                  std::string_view updateKey, std::string_view updateEnglish,
                  std::string_view comment, std::initializer_list<TextArgument> arguments)
{
    // Only a certain growth takes the update wording. A likely growth keeps its own sentence,
    // which avoids two guesses in one line.
    if (likelyUpdate && kind == ChangeKind::grew)
        return localizedWithKey(updateKey, updateEnglish, comment, arguments);
    return localizedWithKey(keys[index(kind)], english[index(kind)], comment, arguments);
}

// The counterpart of keyed() for sentences whose English text is distinct, so that the text itself
// can serve as the key.
std::string plain(ChangeKind kind, bool likelyUpdate, const Four& english,
                  std::string_view updateEnglish, std::initializer_list<TextArgument> arguments)
{
    if (likelyUpdate && kind == ChangeKind::grew)
        return localized(updateEnglish, sentenceComment, arguments);
    return localized(english[index(kind)], sentenceComment, arguments);
}

} // namespace

// Zero lands on the shrank side, so callers should rule it out first; changeSentence does so by
// dropping insignificant changes before it asks.
ChangeKind changeKind(std::int64_t bytes, bool isLikely)
{
    if (bytes > 0)
        return isLikely ? ChangeKind::likelyGrew : ChangeKind::grew;
    return isLikely ? ChangeKind::likelyShrank : ChangeKind::shrank;
}

// The name is filled only for a weekday or a date. Today and yesterday have sentences of their own
// with no place for a day.
ChangeDay changeDay(Date date, Date now, const TextLocale& locale)
{
    // The relative period's days, except that a change is named by its date
    // rather than "a week ago".
    const RelativePeriod period = relativePeriod(date, now, locale);
    switch (period.kind) {
    case RelativePeriod::Kind::today:
        return {ChangeDay::Kind::today, {}};
    case RelativePeriod::Kind::yesterday:
        return {ChangeDay::Kind::yesterday, {}};
    case RelativePeriod::Kind::weekday:
        return {ChangeDay::Kind::weekday, period.name};
    // Every other kind of period, however near or far, becomes a day and month.
    default:
        return {ChangeDay::Kind::date, DateText::dayAndMonth(date, locale)};
    }
}

// For a change that happened practically all on one day. Weekday and date need explicit keys:
// "Grew %@ on %@" is the same English for both, and a translation may need different grammar for
// "Tuesday" and "3 October".
std::string sentenceOnDay(ChangeKind kind, const std::string& size, const ChangeDay& day,
                          bool likelyUpdate)
{
    switch (day.kind) {
    case ChangeDay::Kind::weekday:
        return keyed(kind, likelyUpdate,
                     {"systemData.grewOnWeekday", "systemData.shrankOnWeekday",
                      "systemData.likelyGrewOnWeekday", "systemData.likelyShrankOnWeekday"},
                     {"Grew %@ on %@", "Shrank %@ on %@", "Likely grew %@ on %@",
                      "Likely shrank %@ on %@"},
                     "systemData.grewOnWeekday.likelyUpdate", "Grew %@ on %@, likely an update",
                     weekdayComment, {size, day.name});
    case ChangeDay::Kind::date:
        return keyed(kind, likelyUpdate,
                     {"systemData.grewOnDate", "systemData.shrankOnDate",
                      "systemData.likelyGrewOnDate", "systemData.likelyShrankOnDate"},
                     {"Grew %@ on %@", "Shrank %@ on %@", "Likely grew %@ on %@",
                      "Likely shrank %@ on %@"},
                     "systemData.grewOnDate.likelyUpdate", "Grew %@ on %@, likely an update",
                     dateComment, {size, day.name});
    // No day is inserted, so the English differs from the other cases and needs no separate key.
    case ChangeDay::Kind::today:
        return plain(kind, likelyUpdate,
                     {"Grew %@ today", "Shrank %@ today", "Likely grew %@ today",
                      "Likely shrank %@ today"},
                     "Grew %@ today, likely an update", {size});
    case ChangeDay::Kind::yesterday:
        return plain(kind, likelyUpdate,
                     {"Grew %@ yesterday", "Shrank %@ yesterday", "Likely grew %@ yesterday",
                      "Likely shrank %@ yesterday"},
                     "Grew %@ yesterday, likely an update", {size});
    }
    // Reached only by a kind outside the four handled above.
    return {};
}

// For a change with one outstanding day. The size is that of the whole change over the period, not
// of that day, and the arguments follow the order size, period, day in all four tables.
std::string sentenceMostlyOnDay(ChangeKind kind, const std::string& size,
                                const std::string& period, const ChangeDay& day,
                                bool likelyUpdate)
{
    switch (day.kind) {
    case ChangeDay::Kind::weekday:
        return keyed(kind, likelyUpdate,
                     {"systemData.grewMostOnWeekday", "systemData.shrankMostOnWeekday",
                      "systemData.likelyGrewMostOnWeekday",
                      "systemData.likelyShrankMostOnWeekday"},
                     {"Grew %@ %@, most of it on %@", "Shrank %@ %@, most of it on %@",
                      "Likely grew %@ %@, most of it on %@",
                      "Likely shrank %@ %@, most of it on %@"},
                     "systemData.grewMostOnWeekday.likelyUpdate",
                     "Grew %@ %@, most of it on %@, likely an update", weekdayComment,
                     {size, period, day.name});
    case ChangeDay::Kind::date:
        return keyed(kind, likelyUpdate,
                     {"systemData.grewMostOnDate", "systemData.shrankMostOnDate",
                      "systemData.likelyGrewMostOnDate", "systemData.likelyShrankMostOnDate"},
                     {"Grew %@ %@, most of it on %@", "Shrank %@ %@, most of it on %@",
                      "Likely grew %@ %@, most of it on %@",
                      "Likely shrank %@ %@, most of it on %@"},
                     "systemData.grewMostOnDate.likelyUpdate",
                     "Grew %@ %@, most of it on %@, likely an update", dateComment,
                     {size, period, day.name});
    case ChangeDay::Kind::today:
        return plain(kind, likelyUpdate,
                     {"Grew %@ %@, most of it today", "Shrank %@ %@, most of it today",
                      "Likely grew %@ %@, most of it today",
                      "Likely shrank %@ %@, most of it today"},
                     "Grew %@ %@, most of it today, likely an update", {size, period});
    case ChangeDay::Kind::yesterday:
        return plain(kind, likelyUpdate,
                     {"Grew %@ %@, most of it yesterday", "Shrank %@ %@, most of it yesterday",
                      "Likely grew %@ %@, most of it yesterday",
                      "Likely shrank %@ %@, most of it yesterday"},
                     "Grew %@ %@, most of it yesterday, likely an update", {size, period});
    }
    return {};
}

// The general form, used when no single day stands out. The period arrives as finished text and is
// placed after the size.
std::string sentenceOverPeriod(ChangeKind kind, const std::string& size,
                               const std::string& period, bool likelyUpdate)
{
    return plain(kind, likelyUpdate,
                 {"Grew %@ %@", "Shrank %@ %@", "Likely grew %@ %@", "Likely shrank %@ %@"},
                 "Grew %@ %@, likely an update", {size, period});
}

// Chooses between three sentences by how much of the net change its biggest step explains. Take a
// threshold of 100 and a net growth of 500. A step of 450 leaves 50, below the threshold, so the
// day alone is named. A step of 300 leaves 200 and is the larger share, so it reads "most of it
// on". A step of 200 leaves 300, so only the period is named.
std::optional<std::string> changeSentence(const SystemDataChanges::PartChange* change,
                                          const std::string& period, Date now,
                                          bool likelyUpdate, const TextLocale& locale)
{
    // A missing part and a change below the threshold are treated alike: no sentence.
    if (!change || !significant(change->netBytes))
        return std::nullopt;
    const ChangeKind kind = changeKind(change->netBytes, change->isLikely);
    const std::int64_t net = magnitude(change->netBytes);
    const std::string size = ByteFormat::string(net, locale);
    // The step must go the same way as the net change, or a shrinking day would be named in a
    // sentence about growth. Zero is ruled out separately because it isn't above zero and would
    // pass as a shrinking step.
    if (const auto& step = change->biggestStep;
        step && step->bytes != 0 && (step->bytes > 0) == (change->netBytes > 0)) {
        const std::int64_t stepBytes = magnitude(step->bytes);
        const ChangeDay day = changeDay(step->date, now, locale);
        // The step may exceed the net change when other days went the other way: net 500 and step
        // 700 leave -200, which also counts as all on that day. Both values are non-negative here,
        // so the subtraction can't overflow.
        if (net - stepBytes < significantChangeBytes)
            return sentenceOnDay(kind, size, day, likelyUpdate);
        // A step of exactly half still counts as most: net 600 and step 300 leave 300.
        if (stepBytes >= net - stepBytes)
            return sentenceMostlyOnDay(kind, size, period, day, likelyUpdate);
    }
    return sentenceOverPeriod(kind, size, period, likelyUpdate);
}

// The short form for a list row, with neither day nor period. The caller has already chosen the
// kind and formatted the size.
std::string changeRowText(ChangeKind kind, const std::string& size)
{
    static constexpr Four english{"Grew %@", "Shrank %@", "Likely grew %@", "Likely shrank %@"};
    return localized(english[index(kind)], "System Data: a row of a part's changes; the size",
                     {size});
}

// Describes the change of the whole. With a known total it says "Up" or "Down"; with only the
// named parts it says so openly, as "What Korvane can see".
std::optional<std::string> totalChangeText(const SystemDataChanges& changes, Date now,
                                           const std::optional<std::string>& headline,
                                           const TextLocale& locale)
{
    // Needs a starting date for the period, and at least one of a total, a part or a named amount.
    // A known total of zero still gives a sentence, "About the same".
    if (!changes.since || (!changes.totalBytes && changes.parts.empty() && changes.namedBytes == 0))
        return std::nullopt;
    const std::string period = periodTexts(*changes.since, now, locale).first;
    // System Data as the page shows it, where its total is known; else what
    // the named parts changed by.
    const std::int64_t amount =
        changes.totalBytes ? changes.shownBytes.value_or(*changes.totalBytes) : changes.namedBytes;
    std::string size;
    // A given headline supplies the size, so this sentence and the headline show the same figure.
    // Its sign is dropped because "Up" and "Down" already say it: "+1.2 GB" becomes "1.2 GB". The
    // direction still comes from the amount, not from the headline.
    if (headline) {
        std::string_view rest = *headline;
        for (;;) {
            if (rest.starts_with("+") || rest.starts_with("-"))
                rest.remove_prefix(1);
            else if (rest.starts_with("\u2212"))
                rest.remove_prefix(std::string_view("\u2212").size());
            else
                break;
        }
        size = std::string(rest);
    } else {
        size = ByteFormat::string(magnitude(amount), locale);
    }
    constexpr std::string_view comment = "System Data: how the whole changed; the size and period";
    if (changes.totalBytes) {
        // Both thresholds are inclusive and anything between them is "about the same", where the
        // size is left out.
        if (amount >= significantChangeBytes)
            return localized("Up %@ %@", comment, {size, period});
        if (amount <= -significantChangeBytes)
            return localized("Down %@ %@", comment, {size, period});
        return localized("About the same %@", comment, {period});
    }
    if (amount >= significantChangeBytes)
        return localized("What Korvane can see: up %@ %@", comment, {size, period});
    if (amount <= -significantChangeBytes)
        return localized("What Korvane can see: down %@ %@", comment, {size, period});
    return localized("What Korvane can see: about the same %@", comment, {period});
}

// Gives the count, and with it the newest snapshot's day when that can be named. An unknown count
// gives no text, which is different from a count of zero.
std::optional<std::string> snapshotCountText(const SystemDataBreakdown::Part& part,
                                             std::optional<Date> now, const TextLocale& locale)
{
    if (!part.snapshotCount)
        return std::nullopt;
    const std::int64_t count = *part.snapshotCount;
    // Naming a day takes both the snapshot's date and the current time; with either missing the
    // count stands alone.
    if (!now || !part.latestSnapshot)
        return localizedPlural("%lld snapshot", "%lld snapshots", count,
                               "System Data: how many snapshots a part holds");
    const ChangeDay day = changeDay(*part.latestSnapshot, *now, locale);
    // A single snapshot gets its own sentences, since "the newest" makes no sense for one.
    if (count == 1) {
        switch (day.kind) {
        case ChangeDay::Kind::weekday:
            return localizedWithKey("systemData.oneSnapshotFromWeekday", "1 snapshot, from %@",
                                    weekdayComment, {day.name});
        case ChangeDay::Kind::date:
            return localizedWithKey("systemData.oneSnapshotFromDate", "1 snapshot, from %@",
                                    dateComment, {day.name});
        case ChangeDay::Kind::today:
            return localized("1 snapshot, from today", "System Data: one snapshot, its day");
        case ChangeDay::Kind::yesterday:
            return localized("1 snapshot, from yesterday", "System Data: one snapshot, its day");
        }
    }
    // Here the arguments are the count and then the day, while the sentences for one snapshot take
    // only the day.
    switch (day.kind) {
    case ChangeDay::Kind::weekday:
        return localizedWithKey("systemData.snapshotsNewestFromWeekday",
                                "%lld snapshots, the newest from %@", weekdayComment,
                                {count, day.name});
    case ChangeDay::Kind::date:
        return localizedWithKey("systemData.snapshotsNewestFromDate",
                                "%lld snapshots, the newest from %@", dateComment,
                                {count, day.name});
    case ChangeDay::Kind::today:
        return localized("%lld snapshots, the newest from today",
                         "System Data: snapshots and the newest one's day", {count});
    case ChangeDay::Kind::yesterday:
        return localized("%lld snapshots, the newest from yesterday",
                         "System Data: snapshots and the newest one's day", {count});
    }
    // Reached only by a day kind outside the four above.
    return std::nullopt;
}

// Puts the outcome of a thinning request into words. The numbers come from the snapshot counts
// before and after it.
std::string thinningOutcomeText(const TimeMachineThinning::Outcome& outcome)
{
    constexpr std::string_view comment = "System Data: what thinning the backup snapshots did";
    using Kind = TimeMachineThinning::Outcome::Kind;
    switch (outcome.kind) {
    case Kind::thinned:
        // The plural follows the count before thinning, which is the first argument, while the
        // sentence shows the second one first. With 5 before and 2 after it reads "thinned 3 of 5
        // snapshots"; swapping the arguments would break both the numbers and the plural.
        return localizedPlural("Time Machine thinned %2$lld of %1$lld snapshot. Korvane shows the "
                               "space this freed after its next scan.",
                               "Time Machine thinned %2$lld of %1$lld snapshots. Korvane shows the "
                               "space this freed after its next scan.",
                               outcome.before, comment, {outcome.before - outcome.after});
    case Kind::keptAll:
        // A lone snapshot has its own wording, as "all 1 snapshots" would read badly.
        if (outcome.before == 1)
            return localized("Time Machine kept its snapshot. It thins them by itself when your "
                             "Mac needs the space.",
                             comment);
        return localized("Time Machine kept all %lld snapshots. It thins them by itself when "
                         "your Mac needs the space.",
                         comment, {outcome.before});
    case Kind::nothingToThin:
        return localized("There are no Time Machine snapshots on this Mac now.", comment);
    case Kind::refused:
        return localized("macOS didn't let Korvane ask Time Machine. Time Machine still thins "
                         "them by itself when your Mac needs the space.",
                         comment);
    case Kind::couldntCheck:
        return localized("Time Machine was asked to thin them. Korvane will see what changed at "
                         "its next scan.",
                         comment);
    }
    return {};
}

// Adds up the measured entries and notes whether any is missing. Sizes of 3 and 5 with one
// unmeasured entry give a sum of 8 marked incomplete, and ByteFormat::total gets both facts.
std::string gamesSizeText(const std::vector<GameFacts::Entry>& entries, const TextLocale& locale)
{
    std::int64_t sum = 0;
    bool complete = true;
    bool anyMeasured = false;
    bool anyFailed = false;
    for (const GameFacts::Entry& entry : entries) {
        if (entry.bytes) {
            // Saturating, so a very large sum stays at the limit instead of overflowing into a
            // negative size.
            sum = korvane::saturatingAdd(sum, *entry.bytes);
            anyMeasured = true;
        } else {
            complete = false;
        }
        // A failed check differs from one not made yet, so it is kept apart from the missing size.
        anyFailed = anyFailed || entry.couldntCheck;
    }
    // Said only if there are entries, none has a size and none failed. After a failure "yet" would
    // promise a size that the check couldn't give, so the incomplete total is shown instead. An
    // empty list passes on to a complete total of zero.
    if (!anyMeasured && !entries.empty() && !anyFailed)
        return localized("Not measured yet", "A size that was not measured yet");
    return ByteFormat::total(sum, complete, locale);
}

// Names the total size and the launchers it is spread over. Both are taken from the same filtered
// list, so no launcher is named whose entries aren't in the total.
std::optional<std::string> gamesSummaryText(const std::optional<GameFacts>& games,
                                            const TextLocale& locale)
{
    if (!games)
        return std::nullopt;
    std::vector<GameFacts::Entry> remaining;
    for (const GameFacts::Entry& entry : games->entries) {
        // Saved worlds are left out of the size and of the launchers; if nothing else remains
        // there is no text.
        if (entry.item.kind != GameCatalog::Item::Kind::savedWorlds)
            remaining.push_back(entry);
    }
    if (remaining.empty())
        return std::nullopt;
    std::vector<std::string> titles;
    // Going through the launchers rather than the entries names each one once and in a fixed
    // order, however the entries are sorted.
    for (const std::string_view raw : EnumRawValues<GameLauncher>::values) {
        // Dereferenced without a check because the raw value comes from this enum's own list.
        const GameLauncher launcher = *enumFromRawValue<GameLauncher>(raw);
        if (std::ranges::any_of(remaining, [launcher](const GameFacts::Entry& entry) {
                return entry.item.launcher == launcher;
            }))
            titles.push_back(title(launcher));
    }
    return localized("Games: %@ in %@", "System Data: the games' total and their launchers",
                     {gamesSizeText(remaining, locale), ListText::conjunction(titles, locale)});
}

// Names up to three games, largest first, and counts the rest: five games give three names and "2
// more".
std::optional<std::string> gamesLinkText(const std::optional<GameFacts>& games,
                                         const TextLocale& locale)
{
    if (!games)
        return std::nullopt;
    // Points into the caller's entries, which outlive this call, so sorting moves pointers and not
    // whole entries.
    std::vector<const GameFacts::Entry*> named;
    for (const GameFacts::Entry& entry : games->entries) {
        const auto kind = entry.item.kind;
        if (kind == GameCatalog::Item::Kind::game || kind == GameCatalog::Item::Kind::bottle)
            named.push_back(&entry);
    }
    if (named.empty())
        return std::nullopt;
    // A long library is summed up by its largest games, the ones that matter
    // for the space.
    std::ranges::stable_sort(named, [](const GameFacts::Entry* a, const GameFacts::Entry* b) {
        // An unmeasured game counts as -1 and so comes after one measured at zero bytes. Equal
        // sizes keep the order of the entries, which keeps the named three steady between calls.
        return a->bytes.value_or(-1) > b->bytes.value_or(-1);
    });
    constexpr std::size_t shownNames = 3;
    std::vector<std::string> names;
    for (std::size_t index = 0; index < named.size() && index < shownNames; ++index)
        names.push_back(named[index]->item.name);
    if (named.size() > shownNames) {
        // The English is the same for one and many, but the count still goes through the plural
        // lookup so that a translation can tell them apart. The phrase joins the list as its last
        // item.
        names.push_back(localizedPlural("%lld more", "%lld more",
                                        static_cast<std::int64_t>(named.size() - shownNames),
                                        "System Data: the games not named on the App data line"));
    }
    return ListText::conjunction(names, locale);
}

// Explains after a clean-up why less space came free than was removed. It speaks up only if older
// snapshots exist and less than half of the removed bytes was freed.
std::optional<std::string> snapshotsHoldRemovedText(std::int64_t removedBytes,
                                                    std::optional<std::int64_t> freedBytes,
                                                    const std::optional<LocalSnapshotInfo>& snapshots,
                                                    Date cleanupStarted, const TextLocale& locale)
{
    // Without snapshot facts, a snapshot tool or a measured gain there is nothing to base the
    // claim on, and a small clean-up isn't worth the notice.
    if (!snapshots || snapshots->tools.empty() || !freedBytes ||
        removedBytes < significantChangeBytes) {
        return std::nullopt;
    }
    // A snapshot can hold removed files only if it was made before they went, so dated ones must
    // precede the clean-up. System update snapshots come as a bare count and are taken as older.
    const bool olderSnapshot =
        snapshots->systemUpdateSnapshotCount > 0 ||
        std::ranges::any_of(snapshots->timeMachineSnapshotDates,
                            [&](Date date) { return date < cleanupStarted; });
    // Free space may shrink during a clean-up as other programs write. Clamping at zero keeps the
    // sentence from claiming that more is held than was removed.
    const std::int64_t freed = std::max<std::int64_t>(0, *freedBytes);
    // The half is rounded up: of 101 bytes removed, 101 - 50 = 51 freed is enough to stay silent,
    // while 50 freed reports 51 as held. Subtracting also avoids doubling the freed bytes, which
    // could overflow.
    if (!olderSnapshot || freed >= removedBytes - removedBytes / 2) {
        return std::nullopt;
    }
    return localized("Backup snapshots still hold %@ of what was removed. The space comes back "
                     "once the snapshots made before the clean-up are removed, in Timeshift or "
                     "with snapper.",
                     "After a clean-up: the size backup snapshots still hold",
                     {ByteFormat::string(removedBytes - freed, locale)});
}

} // namespace korvane::app::SystemDataPresentation
