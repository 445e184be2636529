/*
 * Checks the rules that choose and word the rows of Home: the top finding, the local AI row, the
 * free-space count, the notice, What Changed and the trends caption. The rules are called directly
 * with hand-made events, reports and states, and most tests start from a value that qualifies or a
 * neutral one and alter a single thing. Sizes are mostly compared through the same formatter the
 * rows use, so those expectations follow its wording instead of repeating it.
 */
#include "home/HomeRowRules.h"

#include "text/ByteFormat.h"
#include "vocabulary/EventGroup.h"

#include <gtest/gtest.h>

namespace korvane::app::home_row_rules_test {
namespace {

namespace R = HomeRowRules;
using Kind = StorageEvent::Kind;

// An explained change: measured, with a cause.
StorageEvent change(std::string id, double date, std::optional<std::int64_t> bytes,
                    Kind kind = Kind::growth)
{
    // The defaults meet every condition for a top finding, so a test needs to change only the one
    // property it is about. The title stays the same throughout, which is why results are told
    // apart by id.
    StorageEvent event;
    event.id = std::move(id);
    event.date = Date{date};
    event.kind = kind;
    event.title = "Caches grew";
    event.cause = "Xcode built a project";
    event.deltaBytes = bytes;
    event.isMeasured = true;
    event.attribution = AttributionKind::identified;
    event.confidence = Confidence::high;
    return event;
}

// Without a start date the whole list counts. The result is a pointer and null means that nothing
// qualified, so tests that read through it need a list with a qualifying event.
const StorageEvent* pick(const std::vector<StorageEvent>& events, std::optional<Date> start = {})
{
    return R::topFinding(events, start);
}

TEST(homeTopFinding, takesTheLargestExplainedChangeOfThePeriodAndTheEarlierOnATie)
{
    // Equal magnitudes: the earlier in the list stays, and its direction
    // picks the symbol.
    const std::vector<StorageEvent> tie{change("up", 100, 3'000'000'000),
                                        change("down", 200, -3'000'000'000, Kind::decrease)};
    // The null check must stop the test, since the next line reads through the pointer.
    ASSERT_NE(pick(tie), nullptr);
    EXPECT_EQ(pick(tie)->id, "up");
    EXPECT_EQ(R::topFindingSymbol(tie[0]), "arrow.up.right");
    EXPECT_EQ(R::topFindingSymbol(tie[1]), "arrow.down.right");
    // The same two events in the other order give the other winner, which proves that list
    // position decides a tie, not the date or the sign.
    const std::vector<StorageEvent> reversed{tie[1], tie[0]};
    EXPECT_EQ(pick(reversed)->id, "down");

    // A first candidate without a size gives way to one byte; a later one
    // without a size never replaces.
    const std::vector<StorageEvent> sizes{change("none", 100, std::nullopt), change("one", 200, 1),
                                          change("none-later", 300, std::nullopt)};
    EXPECT_EQ(pick(sizes)->id, "one");
    // A change without a size still needs a symbol and gets the upward one.
    EXPECT_EQ(R::topFindingSymbol(sizes[0]), "arrow.up.right");

    // The smallest value's magnitude is the largest there is.
    const std::vector<StorageEvent> extreme{change("big", 100, INT64_MAX),
                                            change("min", 200, INT64_MIN)};
    // INT64_MIN has a magnitude of 9,223,372,036,854,775,808, one more than INT64_MAX. That does
    // not fit a signed 64-bit integer, so negating the value or calling a signed absolute function
    // on it would overflow. The comparison has to keep the magnitude in a type that can hold it.
    EXPECT_EQ(pick(extreme)->id, "min");

    // Only events after the period's start count; a date at the start does not.
    EXPECT_EQ(pick(tie, Date{200}), nullptr);
    // From 150 on, the event at 100 is out and the one at 200 is in, so "down" wins although "up"
    // comes first in the list.
    EXPECT_EQ(pick(tie, Date{150})->id, "down");
    EXPECT_EQ(pick({}), nullptr);
}

TEST(homeTopFinding, onlyExplainedGrowthDecreaseAppearanceOrRegrowthQualifies)
{
    // Each case holds an edit applied to an event that qualifies, and whether it still does
    // afterwards. A new condition for the top finding belongs here as one more row.
    struct Case {
        const char* name;
        std::function<void(StorageEvent&)> change;
        bool qualifies;
    };
    const std::vector<Case> cases{
        {"measured growth", [](StorageEvent&) {}, true},
        {"appeared", [](StorageEvent& e) { e.kind = Kind::appeared; }, true},
        {"regrowth", [](StorageEvent& e) { e.kind = Kind::regrowth; }, true},
        {"likely, medium confidence",
         [](StorageEvent& e) { e.attribution = AttributionKind::inferred; e.confidence = Confidence::medium; },
         true},
        {"likely, low confidence",
         [](StorageEvent& e) { e.attribution = AttributionKind::inferred; e.confidence = Confidence::low; },
         false},
        {"cause of spaces only", [](StorageEvent& e) { e.cause = " \t\n "; }, false},
        // No-break and ideographic spaces, as a cause read from a name may hold.
        {"cause of other white space only", [](StorageEvent& e) { e.cause = "\u00A0\u3000\u2029"; },
         false},
        {"no cause", [](StorageEvent& e) { e.cause.reset(); }, false},
        {"estimate", [](StorageEvent& e) { e.isMeasured = false; }, false},
        {"own record", [](StorageEvent& e) { e.relatedReceiptID = Uuid::random(); }, false},
        {"folder change", [](StorageEvent& e) { e.kind = Kind::folderChange; }, false},
        {"cleanup", [](StorageEvent& e) { e.kind = Kind::cleanup; }, false},
    };
    for (const Case& c : cases) {
        // A fresh event for each case keeps one edit from leaking into the next.
        StorageEvent event = change("e", 100, 5'000'000'000);
        c.change(event);
        // The list is a temporary that ends with this expression, so the pointer is compared with
        // null here and not kept.
        EXPECT_EQ(pick({event}) != nullptr, c.qualifies) << c.name;
    }
}

// The id is the same for each entry, since these tests look at kind and size only. A missing size
// stands for data that could not be measured.
AIStorageEntry entry(AIStorageKind kind, std::optional<std::int64_t> bytes)
{
    AIStorageEntry value;
    value.id = "entry";
    value.kind = kind;
    value.bytes = bytes;
    return value;
}

TEST(homeAppleIntelligenceRow, showsWhenModelsAPlanItemOrRemovableOrManagedDataExist)
{
    AppleIntelligenceReport none;
    // The protected entry has a size, so it is its kind and not a lack of bytes that keeps the row
    // away. The reports below are copies of this one, so whatever each adds is the sole reason for
    // its row to appear.
    none.breakdown.entries = {entry(AIStorageKind::protected_, 5'000)};
    EXPECT_FALSE(R::wantsAppleIntelligenceRow(none, {})) << "protected entries alone";

    AppleIntelligenceReport models = none;
    models.modelsPresent = true;
    EXPECT_TRUE(R::wantsAppleIntelligenceRow(models, {}));

    PlanItem aiItem;
    aiItem.finding.category = StorageCategory::appleIntelligence;
    PlanItem other;
    other.finding.category = StorageCategory::developer;
    // The matching item is second in the list, so a rule that looked at the first plan item alone
    // would fail here.
    EXPECT_TRUE(R::wantsAppleIntelligenceRow(none, {other, aiItem}));
    EXPECT_FALSE(R::wantsAppleIntelligenceRow(none, {other}));

    for (AIStorageKind kind : {AIStorageKind::removable, AIStorageKind::systemManaged}) {
        AppleIntelligenceReport withEntry = none;
        // The entry has no size on purpose: the presence of such data is enough for the row, even
        // when its bytes are unknown.
        withEntry.breakdown.entries.push_back(entry(kind, std::nullopt));
        EXPECT_TRUE(R::wantsAppleIntelligenceRow(withEntry, {})) << rawValue(kind);
    }

    EXPECT_EQ(R::appleIntelligenceRowTitle(none), "Local AI models");
    EXPECT_EQ(R::appleIntelligenceRowTitle(models), "Local AI models");
    // Having models is not enough for the attention title, as the line above shows; the flag for
    // assets left while the feature is disabled brings it.
    AppleIntelligenceReport attention = models;
    attention.disabledButAssetsPresent = true;
    EXPECT_EQ(R::appleIntelligenceRowTitle(attention), "Local AI models need attention");
}

// In the Linux wording, as every test program installs it.
TEST(homeAppleIntelligenceRow, theLineSaysWhatTheModelsTakeAndWhatHidesTheRest)
{
    const std::string two = ByteFormat::string(2'000'000'000);
    // One report and the two lines expected for it: "granted" when the second argument of the rule
    // is true, "notGranted" when it is false. The two differ only in rows where a size is hidden
    // and the argument decides who is named as the reason.
    struct Case {
        bool models;
        std::optional<std::int64_t> modelBytes;
        std::int64_t managed; // measured system-managed bytes
        bool off;
        std::string granted;
        std::string notGranted;
    };
    // The rows cover the choices in turn. Without models the line says so, even though a model
    // size of 2 GB is set. A known model size is used as it is, and the 5 measured bytes of
    // managed data do not show. Without a model size, managed bytes above zero become an "at
    // least" amount, and zero bytes leave only the statement that the size is hidden or can't be
    // read.
    const std::vector<Case> cases{
        {false, 2'000'000'000, 0, false, "No models on this computer",
         "No models on this computer"},
        {true, 2'000'000'000, 0, true,
         "Its models use " + two + ", managed by their apps, while on-device AI is off.",
         "Its models use " + two + ", managed by their apps, while on-device AI is off."},
        {true, 2'000'000'000, 5, false, two + ", managed by the system",
         two + ", managed by the system"},
        {true, std::nullopt, 0, true,
         "Its models are on this computer while on-device AI is off. The system hides their "
         "size.",
         "Its models are on this computer while on-device AI is off. Korvane can't read "
         "their size."},
        {true, std::nullopt, 0, false, "Managed by the system, which hides their size.",
         "Managed by the system. Korvane can't read their size."},
        {true, std::nullopt, 2'000'000'000, true,
         "Its models use at least " + two +
             " while on-device AI is off; Korvane can't read the rest.",
         "Its models use at least " + two +
             " while on-device AI is off; Korvane can't read the rest."},
        {true, std::nullopt, 2'000'000'000, false,
         "Managed by the system. At least " + two + "; the system hides the rest.",
         "Managed by the system. At least " + two + "; Korvane can't read the rest."},
    };
    for (const Case& c : cases) {
        AppleIntelligenceReport report;
        report.modelsPresent = c.models;
        report.modelBytes = c.modelBytes;
        report.disabledButAssetsPresent = c.off;
        // Each report also holds 7 GB of removable data. It must stay out of the amounts: the "at
        // least" lines still say 2 GB, not 9 GB.
        report.breakdown.entries = {entry(AIStorageKind::systemManaged, c.managed),
                                    entry(AIStorageKind::removable, 7'000'000'000)};
        EXPECT_EQ(R::appleIntelligenceLine(report, true), c.granted);
        EXPECT_EQ(R::appleIntelligenceLine(report, false), c.notGranted);
    }
}

TEST(homeFreeSpaceCount, writesTheCountedSizeInPlaceOfTheFinalOne)
{
    // The counted text is made from the finished one by exchanging the size inside it, so the
    // words around the size stay the same during the count. Here 120 GB gives way to 80 GB and "
    // free" is kept.
    const std::string final = ByteFormat::string(120'000'000'000) + " free";
    EXPECT_EQ(R::countingFreeSpaceText(final, 120'000'000'000, 80'000'000'000),
              ByteFormat::string(80'000'000'000) + " free");
    // At the last step the counted size equals the final one and the text must come out unchanged,
    // so that the count ends on exactly the finished wording.
    EXPECT_EQ(R::countingFreeSpaceText(final, 120'000'000'000, 120'000'000'000), final);
    // This text holds no formatted size to exchange, so it is returned as it is, whatever the
    // counted value.
    EXPECT_EQ(R::countingFreeSpaceText("Free space unknown", 0, 5), "Free space unknown");
}

// The first case that applies wins: a failed scan, a stopped one, an alert
// over its limit (also while a scan runs), then the Trash outcome.
TEST(homeNotice, theFirstCaseThatAppliesWins)
{
    using Notice = R::HomeNotice;
    // Parsing the id gives an optional that is read at once, so the text has to be a valid UUID.
    // The same text returns below in the notice's id, after "budget-".
    HomePresentation::AlertNotice alert{*Uuid::fromText("6F9619FF-8B86-D011-B42D-00C04FC964FF"),
                                        "Caches is over its limit", "It now uses 9 GB."};
    TrashLine waiting;
    waiting.kind = TrashLine::Kind::waiting;
    waiting.movedBytes = 3'000'000'000;
    // A copy with the same moved bytes, so the kind alone accounts for the different result.
    TrashLine left = waiting;
    left.kind = TrashLine::Kind::leftTheTrash;
    // An empty id means that no notice is expected; an empty action means a notice without a
    // button. The first three rows supply several candidates at once, which is what tests the
    // order: the alert and the Trash line are both present, yet the scan's failure or stop wins
    // over them, and the alert wins over the Trash.
    const struct {
        const char* name;
        ScanState scan;
        std::optional<HomePresentation::AlertNotice> alert;
        std::optional<TrashLine> trash;
        std::optional<std::string> id;
        std::optional<Notice::Action> action;
    } cases[] = {
        {"failed over an alert", ScanState::failed("Disk gone"), alert, waiting, "failed",
         Notice::Action::startQuickScan},
        {"stopped over an alert", ScanState::interrupted(), alert, waiting, "interrupted",
         Notice::Action::startQuickScan},
        {"alert while scanning", ScanState::scanning(std::nullopt, ScanKind::quick), alert, waiting,
         "budget-6F9619FF-8B86-D011-B42D-00C04FC964FF", Notice::Action::openAlertSettings},
        {"the Trash", ScanState::idle(), std::nullopt, waiting, "trash", Notice::Action::openTrash},
        {"all of it left the Trash", ScanState::idle(), std::nullopt, left, "trash", std::nullopt},
        {"nothing", ScanState::idle(), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto notice = R::homeNotice(c.scan, c.alert, c.trash);
        EXPECT_EQ(notice ? std::optional(notice->id) : std::nullopt, c.id) << c.name;
        // Without a notice there is nothing to read; the comparison above has already checked that
        // none was expected.
        if (!notice)
            continue;
        EXPECT_EQ(notice->action, c.action) << c.name;
        // A button needs both its title and its action, so the two must be present or absent
        // together.
        EXPECT_EQ(notice->actionTitle.has_value(), c.action.has_value()) << c.name;
    }
    const auto failed = R::homeNotice(ScanState::failed("Disk gone"), std::nullopt, std::nullopt);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->style, Notice::Style::failure);
    EXPECT_EQ(failed->message, "Disk gone");
    const auto trash = R::homeNotice(ScanState::idle(), std::nullopt, waiting);
    ASSERT_TRUE(trash);
    // The notice takes its words from the Trash line itself, so both places say the same.
    EXPECT_EQ(trash->title, waiting.summaryText());
    EXPECT_EQ(trash->message, waiting.detailText());
}

TEST(homeWhatChanged, rowsSpeakTheHomePagesGroupNames)
{
    // The first three names are replaced by Home's own, while "Other changes" has no other name
    // and passes through. The order of the rows is kept. The third name comes from the shared
    // vocabulary, so the input follows that wording if it changes.
    const std::vector<HeroRow> rows{{"Developer data", 4 * 1'000'000'000LL},
                                    {"Personal files", -1'000'000'000},
                                    {korvane::title(EventGroup::appleIntelligence), 2'000'000'000},
                                    {"Other changes", 5}};
    std::vector<std::string> titles;
    for (const HeroRow& row : R::homeChangeRows(rows))
        titles.push_back(row.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Developer data and virtual machines",
                                                "Backups, mail & downloads",
                                                "Local AI models", "Other changes"}));
}

TEST(homeWhatChanged, theTrashSectionNamesWhatCameBackAndWhy)
{
    ClassificationRule cache;
    cache.id = "browser.cache";
    cache.category = StorageCategory::browserCaches;
    // Looks a rule up by id and gives null for an unknown one. It returns a pointer to the local
    // rule above, which therefore has to outlive the calls.
    const auto recipes = [&](const std::string& id) -> const ClassificationRule* {
        return id == cache.id ? &cache : nullptr;
    };
    RegrowthFinding returned;
    returned.watch.title = "Browser caches";
    returned.watch.ruleID = cache.id;
    returned.currentBytes = 2'000'000'000;
    // Differs from the first finding only in its title and in an id that the lookup does not know.
    RegrowthFinding unknown = returned;
    unknown.watch.title = "Old tool";
    unknown.watch.ruleID = "gone.recipe";

    // With no bytes removed and nothing returned, the section has no rows at all.
    EXPECT_TRUE(R::trashSectionRows(0, {}, recipes, false).empty());
    const auto rows = R::trashSectionRows(0, {returned, unknown}, recipes, false);
    ASSERT_EQ(rows.size(), 2u) << "no moved row without removed bytes";
    EXPECT_EQ(rows[0].id, "today.whatChanged.returned");
    EXPECT_EQ(rows[0].title, "Browser caches came back");
    EXPECT_EQ(rows[0].value, ByteFormat::string(2'000'000'000));
    EXPECT_EQ(rows[0].detail, "Apps recreate caches as you use them.");
    EXPECT_EQ(rows[1].title, "Old tool came back");
    EXPECT_EQ(rows[1].detail, std::nullopt) << "its recipe is gone: the row stays, the line goes";
    // One byte is enough for the row of moved data, so the limit lies between 0 and 1.
    const auto moved = R::trashSectionRows(1, {}, recipes, false);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].id, "today.whatChanged.moved");
    EXPECT_EQ(moved[0].value, ByteFormat::string(1));
}

TEST(homeWhatChanged, appleIntelligenceIsOnWhenAvailableOrItsModelIsNotReady)
{
    using Kind = AIAvailability::Kind;
    // Missing facts count as off, not as unknown.
    EXPECT_FALSE(R::appleIntelligenceIsOn(std::nullopt));
    // A model that is not ready still counts as on. The unknown kind counts as off, like the kinds
    // that rule the feature out.
    for (const auto& [kind, on] : std::vector<std::pair<Kind, bool>>{{Kind::available, true},
                                                                     {Kind::modelNotReady, true},
                                                                     {Kind::notEnabled, false},
                                                                     {Kind::deviceNotEligible, false},
                                                                     {Kind::requiresNewerMacOS, false},
                                                                     {Kind::unknown, false}}) {
        AppleIntelligenceFacts facts;
        facts.availability = AIAvailability::of(kind);
        EXPECT_EQ(R::appleIntelligenceIsOn(facts), on) << static_cast<int>(kind);
    }
}

TEST(homeTrends, theCaptionGivesTheFirstDayAndTheChangeForAssistiveTechnology)
{
    // Language and time zone are fixed so that the date does not depend on the computer. The zone
    // matters: 1,700,000,000 is 22:13 on 14 November in UTC, and two hours further east it would
    // already be the 15th.
    const TextLocale locale{"en_GB", "UTC"};
    SeriesPoint first;
    first.date = Date{1'700'000'000}; // 14 November 2023
    first.usedBytes = 402'000'000'000;
    SeriesPoint last;
    last.date = Date{1'702'000'000};
    last.usedBytes = 400'000'000'000;
    const auto caption = R::trendsCaption(first, last, locale);
    EXPECT_EQ(caption.date, "14 Nov");
    // The size is that of the last point while the date is that of the first. The change is last
    // minus first: 400 GB - 402 GB = -2 GB.
    EXPECT_EQ(caption.size, ByteFormat::string(400'000'000'000));
    EXPECT_EQ(caption.spoken, "Change in this period, " + ByteFormat::signed_(-2'000'000'000));
    // Swapping the points turns the sign, which shows that the change follows the order of the
    // arguments and is not reordered by date.
    EXPECT_EQ(R::trendsCaption(last, first, locale).spoken,
              "Change in this period, " + ByteFormat::signed_(2'000'000'000));
}

} // namespace
} // namespace korvane::app::home_row_rules_test
