/*
 * Checks the texts, sizes, bar segments, shades and next steps that the System Data page shows for
 * a given breakdown. Each test builds a SystemDataBreakdown or a single part by hand, runs it
 * through page, line, partPage or a smaller helper, and compares the result with the exact wording
 * or figures. There is no fixture: the tests share only a fixed time and a few small builder
 * functions. Within a test, though, one breakdown or context is often changed and shown again, so
 * later checks depend on the assignments above them. The namespace is opened a second time further
 * down, and the tests there use the builders from the first block.
 */
#include "trends/SystemDataPresentation.h"

#include "testing/HistoryBuilders.h"
#include "text/ByteFormat.h"
#include "timeline/TimelineEngine.h"

#include <gtest/gtest.h>

namespace korvane::app::system_data_presentation_test {
namespace {

using namespace SystemDataPresentation;
using Part = SystemDataBreakdown::Part;

// A fixed time keeps words such as "today" independent of the clock of the machine. It falls at
// 14:13:20 UTC, so a change recorded an hour earlier still lies on the same UTC day.
const Date testNow = Date::fromSecondsSince1970(1'790'000'000);

// The page and lines without any change over the period.
Page pageOf(const SystemDataBreakdown& breakdown, std::int64_t purgeable, const Context& context)
{
    // The empty second argument stands for no recorded changes. The home page's total and change
    // texts are left out too, so the page has to work out its total from the breakdown.
    return page(breakdown, {}, purgeable, context, testNow);
}
Line lineOf(const SystemDataBreakdown::Part& part,
            std::optional<SystemDataBreakdown::MissingTotal> missing, const Context& context)
{
    // The null pointer means that this part has no recorded change, so the line gets no "Grew" or
    // "Shrank" text whatever the period.
    return line(part, missing, nullptr, thisWeek(), context, testNow);
}

// Sets only the id and the size; flags, rule ids, snapshot counts and problems keep their defaults
// until a test sets them. No value for bytes means an unknown size, which is shown differently
// from 0.
Part part(PartID id, std::optional<std::int64_t> bytes)
{
    Part p;
    p.id = id;
    p.bytes = bytes;
    return p;
}

TEST(SystemDataPresentationTest, totalNotesAndBar)
{
    SystemDataBreakdown breakdown;
    // The parts are deliberately not in order of size, so the bar's order below can only come from
    // sorting. The inside parts add up to 2 + 5 + 2 + 1 = 10 GB, the same as the total; the 3 GB
    // of device backups are listed separately and must not raise it.
    breakdown.inside = {part(PartID::swapAndSleep, 2'000'000'000),
                        part(PartID::logsCachesAndTemporary, 5'000'000'000),
                        part(PartID::appData, 2'000'000'000), part(PartID::spotlight, std::nullopt),
                        part(PartID::notExplained, 1'000'000'000)};
    breakdown.separately = {part(PartID::deviceBackups, 3'000'000'000)};
    breakdown.total = 10'000'000'000;
    auto shown = pageOf(breakdown, 0, {});
    EXPECT_EQ(shown.total, "10 GB");
    EXPECT_EQ(shown.note, std::nullopt);
    EXPECT_EQ(shown.purgeable, std::nullopt);
    // ASSERT rather than EXPECT, because inside[3] is read further down: with fewer entries the
    // test has to end here instead of reading past the end.
    ASSERT_EQ(shown.inside.size(), 5u);
    ASSERT_EQ(shown.separately.size(), 1u);
    // Largest first; equal sizes keep the breakdown's order; unknown sizes give none.
    std::vector<PartID> order;
    // Spotlight has no size and so no segment: five parts inside give four segments. Swap and app
    // data tie at 2 GB, and swap comes first because the breakdown lists it first.
    for (const Segment& s : shown.bar)
        order.push_back(s.id);
    EXPECT_EQ(order, (std::vector<PartID>{PartID::logsCachesAndTemporary, PartID::swapAndSleep,
                                          PartID::appData, PartID::notExplained}));
    EXPECT_EQ(shown.barLabel, "System Data: Logs, caches and temporary files 5 GB, Swap files 2 GB, "
                              "App data 2 GB, Not explained yet 1 GB.");
    // The list keeps the breakdown's order, unlike the bar, so index 3 is still spotlight.
    EXPECT_EQ(shown.inside[3].size, "Size unknown");
    // Shades by position, grey for what isn't explained, none outside the bar.
    EXPECT_EQ(shade(PartID::logsCachesAndTemporary, shown), Shade::full);
    // Shades alternate along the sorted bar, not along the list: logs are first and full, swap is
    // second and softened, app data is third and full again. Neighbouring segments can therefore
    // be told apart.
    EXPECT_EQ(shade(PartID::swapAndSleep, shown), Shade::softened);
    EXPECT_EQ(shade(PartID::appData, shown), Shade::full);
    EXPECT_EQ(shade(PartID::notExplained, shown), Shade::grey);
    EXPECT_EQ(shade(PartID::spotlight, shown), std::nullopt);

    // Parts above the total (figures read while the disk was written to):
    // the figure every page shows, never a lower bound, and the storage
    // map's sentence of the excess in place of any other note.
    breakdown.partsExceedTotal = true;
    breakdown.trashIsPartial = true;
    // The excess reaches the page through the context, not the breakdown, so both the flag above
    // and this figure are needed for the sentence.
    Context exceeded;
    exceeded.excessBytes = 1'500'000'000;
    // A purgeable figure of 1 byte is enough for the page to show that text, while 0 in the first
    // call gave none.
    shown = pageOf(breakdown, 1, exceeded);
    // 9 GB is 2 + 5 + 2, the sizes of the named parts inside, without the 1 GB that isn't
    // explained.
    EXPECT_EQ(shown.total, "9 GB");
    EXPECT_EQ(shown.total, ByteFormat::string(breakdown.shownTotal()));
    EXPECT_EQ(shown.note, DiskMap::excessSentence(1'500'000'000));
    EXPECT_TRUE(shown.note->starts_with("The measured sizes add up to 1.5 GB more than the space "
                                        "in use"))
        << *shown.note;
    ASSERT_TRUE(shown.purgeable);
    // A total text handed in by the caller wins over the 9 GB worked out from the breakdown, so
    // that two pages never show different figures for the same thing.
    EXPECT_EQ(page(breakdown, {}, 0, exceeded, testNow, "9.1 GB").total, "9.1 GB")
        << "the home page's figure";
    breakdown.partsExceedTotal = false;
    breakdown.total.reset();
    // With no total, the 5 bytes of the remaining part must not be passed off as one: the page
    // says that the size is unknown.
    breakdown.inside = {part(PartID::notExplained, 5)};
    EXPECT_EQ(pageOf(breakdown, 0, {}).total, "Size unknown");
    // trashIsPartial is still true from the excess case above. Now that no excess sentence takes
    // the note's place, the note about incomplete reading appears.
    breakdown.total = 5;
    EXPECT_TRUE(pageOf(breakdown, 0, {}).note->starts_with("Korvane couldn't read everything"));
}

// Where the system's places were measured, the total's rest is space none
// of them holds yet: System Data is its named parts, as on Home and the map,
// and the rest is a line of its own outside the bar.
TEST(SystemDataPresentationTest, withThePlacesTheRestIsNotMeasuredAndNotSystemData)
{
    // Of the 12 GB, 6 + 2 = 8 GB belong to named parts and form the shown total. The other 4 GB
    // keep their line in the list but lose their segment and their shade.
    SystemDataBreakdown breakdown;
    breakdown.inside = {part(PartID::appData, 6'000'000'000),
                        part(PartID::logsCachesAndTemporary, 2'000'000'000),
                        part(PartID::notExplained, 4'000'000'000)};
    breakdown.total = 12'000'000'000;
    // This flag alone switches the wording and the sum: the same part is titled "Not measured yet"
    // instead of "Not explained yet" and is no longer counted in the total.
    breakdown.placed = true;
    const Page shown = pageOf(breakdown, 0, {});
    EXPECT_EQ(shown.total, "8 GB");
    ASSERT_EQ(shown.inside.size(), 3u);
    EXPECT_EQ(shown.inside[2].title, "Not measured yet");
    EXPECT_EQ(shown.inside[2].size, "4 GB");
    EXPECT_TRUE(shown.inside[2].explanation.find("isn't counted in System Data") !=
                std::string::npos);
    // What it holds, as the map's reason says: system folders only while
    // the helper wasn't reached, backup snapshots btrfs can't size, or no
    // example at all.
    using Unmeasured = DiskMap::Unmeasured;
    const std::pair<std::optional<Unmeasured>, const char*> reasons[] = {
        {Unmeasured::needsHelper, "such as system folders only the administrator helper can read"},
        {Unmeasured::unsizedSnapshots, "such as backup snapshots, whose size btrfs doesn't keep "
                                       "while its quotas are off"},
        {Unmeasured::outsideHome, "outside your home folder"},
    };
    // Each explanation has to open with the very sentence the map uses for the same reason, so the
    // two views can't drift apart, and then has to contain the example that fits the reason.
    for (const auto& [reason, text] : reasons) {
        Context context;
        context.unmeasured = reason;
        const std::string explanation = pageOf(breakdown, 0, context).inside[2].explanation;
        EXPECT_TRUE(explanation.starts_with(DiskMap::notMeasuredSentence(reason))) << explanation;
        EXPECT_NE(explanation.find(text), std::string::npos) << explanation;
        // The helper may be named only when it is the cause; naming it for unsized snapshots or
        // for space outside the home folder would send the user to a remedy that doesn't help.
        if (reason != Unmeasured::needsHelper) {
            EXPECT_EQ(explanation.find("administrator helper"), std::string::npos) << explanation;
        }
    }
    std::vector<PartID> order;
    for (const Segment& s : shown.bar)
        order.push_back(s.id);
    EXPECT_EQ(order, (std::vector<PartID>{PartID::appData, PartID::logsCachesAndTemporary}));
    EXPECT_EQ(shade(PartID::notExplained, shown), std::nullopt);
}

// Covers the flag, detail and next step of single lines for parts that were not measured from the
// Linux places.
TEST(SystemDataPresentationTest, linesByPart)
{
    Part spotlight = part(PartID::spotlight, 9'000'000'000);
    spotlight.isLargerThanUsual = true;
    Line line = lineOf(spotlight, std::nullopt, {});
    EXPECT_EQ(line.flag, "Bigger than usual");
    EXPECT_TRUE(line.flagIsAttention);
    // The next step is optional, so its presence is asserted before it is dereferenced.
    ASSERT_TRUE(line.nextStep);
    EXPECT_EQ(line.nextStep->kind, NextStep::Kind::steps);
    // isLargerThanUsual stays set, which makes this a test of precedence: a part that couldn't be
    // checked says so and drops the attention colour, since its size may be out of date. The
    // guidance stays the same.
    spotlight.couldntCheck = true;
    line = lineOf(spotlight, std::nullopt, {});
    EXPECT_EQ(line.flag, "Couldn't check at the last scan");
    EXPECT_FALSE(line.flagIsAttention);
    EXPECT_EQ(line.nextStep->kind, NextStep::Kind::steps);

    const Line snapshots =
        lineOf(part(PartID::timeMachineSnapshots, std::nullopt), {}, {});
    EXPECT_EQ(snapshots.nextStep->kind, NextStep::Kind::thinSnapshots);
    EXPECT_EQ(snapshots.detail, std::nullopt);

    const Line rest = lineOf(part(PartID::notExplained, std::nullopt),
                                                   std::nullopt, {});
    EXPECT_EQ(rest.size, "Size unknown");
    EXPECT_EQ(rest.detail, "Korvane works this out once it has measured your apps and folders.");
    EXPECT_EQ(rest.nextStep, std::nullopt);
    // The reason why the total is missing changes this line: without one the size is "Size
    // unknown", with notMeasuredYet it is "Not measured yet", and with needsFullDiskAccess the
    // line offers the way to the privacy settings.
    const Line waiting = lineOf(
        part(PartID::notExplained, std::nullopt), SystemDataBreakdown::MissingTotal::notMeasuredYet,
        {});
    EXPECT_EQ(waiting.size, "Not measured yet");
    const Line access = lineOf(
        part(PartID::notExplained, std::nullopt),
        SystemDataBreakdown::MissingTotal::needsFullDiskAccess, {});
    EXPECT_EQ(access.nextStep->kind, NextStep::Kind::privacyAccess);

    Part logs = part(PartID::logsCachesAndTemporary, 1);
    logs.ruleIDs = {"logs.user"};
    // A rule id on the part isn't enough for a clean-up step. The context must list the same id
    // among those of the clean-up plan, as it does a few lines below.
    EXPECT_EQ(lineOf(logs, std::nullopt, {}).nextStep, std::nullopt);
    Context context;
    context.cleanUpRuleIDs = {"logs.user"};
    EXPECT_EQ(lineOf(logs, std::nullopt, context).nextStep->kind,
              NextStep::Kind::cleanUp);

    Part backups = part(PartID::deviceBackups, 1);
    // The plan in the context holds only "logs.user", which matches neither id, so there is no
    // step at first. Then a finding exists for "b" but not for "a": the search must go on past the
    // first id to reach "finding-b".
    backups.ruleIDs = {"a", "b"};
    EXPECT_EQ(lineOf(backups, std::nullopt, context).nextStep, std::nullopt);
    context.findingIDs = {{"b", "finding-b"}};
    const auto step = lineOf(backups, std::nullopt, context).nextStep;
    ASSERT_TRUE(step && step->route);
    EXPECT_EQ(*step->route, AppRoute::finding("finding-b"));
}

// Parts measured from the Linux places: the owner's own command as the next
// step (never a removal by Korvane), the clean-up page still first for the
// logs when the plan has them, and why a size is unknown or only partial.
TEST(SystemDataPresentationTest, linuxPartsGuideToTheirOwnersAndSayWhatIsUnknown)
{
    struct Case {
        PartID id;
        const char* command; // what the steps must name
    };
    // The rows name the tool whose command must appear in the steps. The last row is different:
    // swap has no such command, so its text is a phrase from the guidance.
    const Case cases[] = {
        {PartID::timeMachineSnapshots, "timeshift --delete"},
        {PartID::updateSnapshots, "snapper delete"},
        {PartID::startupAndUpdates, "apt autoremove --purge"},
        {PartID::updateDownloads, "apt-get clean"},
        {PartID::logsCachesAndTemporary, "journalctl --vacuum-size="},
        {PartID::swapAndSleep, "never offers it for the Trash"},
    };
    for (const Case& c : cases) {
        Part linux = part(c.id, 2'000'000'000);
        linux.fromLinuxPlaces = true;
        // Only the two snapshot parts carry a count; the others leave it at its default.
        if (c.id == PartID::timeMachineSnapshots || c.id == PartID::updateSnapshots)
            linux.snapshotCount = 2;
        const Line line = lineOf(linux, std::nullopt, {});
        ASSERT_TRUE(line.nextStep) << rawValue(c.id);
        EXPECT_EQ(line.nextStep->kind, NextStep::Kind::steps) << rawValue(c.id);
        EXPECT_NE(line.nextStep->text.find(c.command), std::string::npos)
            << rawValue(c.id) << ": " << line.nextStep->text;
        EXPECT_EQ(line.size, "2 GB");
    }
    // Being larger than usual is what this index has in common with the spotlight part tested
    // before; coming from the Linux places changes the steps to the command of the Linux search
    // index.
    Part index = part(PartID::spotlight, 9'000'000'000);
    index.fromLinuxPlaces = true;
    index.isLargerThanUsual = true;
    EXPECT_NE(lineOf(index, std::nullopt, {}).nextStep->text.find("tracker3 reset"),
              std::string::npos);
    Part logs = part(PartID::logsCachesAndTemporary, 1);
    logs.fromLinuxPlaces = true;
    logs.ruleIDs = {"logs.user"};
    // The same part with no plan gets the journalctl steps, as in the table above. Once the plan
    // contains its rule, the clean-up page takes precedence over the owner's command.
    Context planned;
    planned.cleanUpRuleIDs = {"logs.user"};
    EXPECT_EQ(lineOf(logs, std::nullopt, planned).nextStep->kind, NextStep::Kind::cleanUp);

    // The same problem, needsHelper, shows in two ways. With no size at all, the line says "Size
    // unknown" and gives the reason; with a partial size, further down, the figure is kept as a
    // lower bound, "At least 3 GB".
    Part unread = part(PartID::updateDownloads, std::nullopt);
    unread.fromLinuxPlaces = true;
    unread.problem = SystemPlaceProblem::needsHelper;
    Line line = lineOf(unread, std::nullopt, {});
    EXPECT_EQ(line.size, "Size unknown");
    ASSERT_TRUE(line.detail);
    EXPECT_TRUE(line.detail->starts_with("Only an administrator can read all of it")) << *line.detail;
    Part partial = part(PartID::logsCachesAndTemporary, 3'000'000'000);
    partial.fromLinuxPlaces = true;
    partial.isPartial = true;
    partial.problem = SystemPlaceProblem::needsHelper;
    EXPECT_EQ(lineOf(partial, std::nullopt, {}).size, "At least 3 GB");
    Part snapshots = part(PartID::timeMachineSnapshots, std::nullopt);
    snapshots.fromLinuxPlaces = true;
    snapshots.snapshotCount = 3;
    snapshots.problem = SystemPlaceProblem::quotasOff;
    line = lineOf(snapshots, std::nullopt, {});
    EXPECT_EQ(line.size, "Size unknown");
    EXPECT_EQ(line.detail, "3 snapshots. btrfs keeps how much space only the snapshots hold while "
                           "its quotas are on (sudo btrfs quota enable /).");
    // A known, whole size needs no reason.
    Part whole = part(PartID::updateDownloads, 5);
    // A problem is set, yet the part has a size and isn't partial, so problemText must leave it
    // out: a reason beside an exact figure would cast doubt on it.
    whole.problem = SystemPlaceProblem::needsHelper;
    EXPECT_EQ(problemText(whole), std::nullopt);
}

// Each Linux backup tool is a line of its own: exact, with no reason, where
// a quota group holds exactly its snapshots; "at least" with the reason where
// none does, the reason naming snapper's own command for such a group only
// on snapper's line.
TEST(SystemDataPresentationTest, eachBackupToolIsALineExactOrAtLeastWithItsOwnReason)
{
    const std::string setupQuota = "snapper setup-quota";
    struct Case {
        const char* name;
        PartID id;
        bool partial;
        const char* size;
        bool reason;          // a reason follows the count
        bool namesSetupQuota; // it names snapper's command
    };
    // The size is the same 4.5 GB in each row, so the "At least" prefix depends on the partial
    // flag alone. The two partial rows differ only in the tool, which shows that the reason's text
    // is chosen by part id.
    const Case cases[] = {
        {"snapper's group holds them", PartID::snapperSnapshots, false, "4.5 GB", false, false},
        {"no group holds snapper's", PartID::snapperSnapshots, true, "At least 4.5 GB", true, true},
        {"no group holds Timeshift's", PartID::timeshiftSnapshots, true, "At least 4.5 GB", true,
         false},
        {"one Timeshift subvolume", PartID::timeshiftSnapshots, false, "4.5 GB", false, false},
    };
    for (const Case& c : cases) {
        Part tool = part(c.id, 4'500'000'000);
        tool.fromLinuxPlaces = true;
        tool.snapshotCount = 2;
        tool.isPartial = c.partial;
        // The breakdown keeps a reason only for a size that is not exact.
        if (c.partial)
            tool.problem = SystemPlaceProblem::sharedBetweenSnapshots;
        const Line line = lineOf(tool, std::nullopt, {});
        EXPECT_EQ(line.title, c.id == PartID::snapperSnapshots ? "snapper snapshots"
                                                               : "Timeshift snapshots")
            << c.name;
        EXPECT_EQ(line.size, c.size) << c.name;
        ASSERT_TRUE(line.detail) << c.name;
        EXPECT_TRUE(line.detail->starts_with("2 snapshots")) << c.name << ": " << *line.detail;
        // Comparing the result of the search with the expected flag tests both directions: the
        // phrase must be there where a reason is due and must be missing where the size is exact.
        EXPECT_EQ(line.detail->find("the least they hold") != std::string::npos, c.reason)
            << c.name << ": " << *line.detail;
        EXPECT_EQ(line.detail->find(setupQuota) != std::string::npos, c.namesSetupQuota)
            << c.name << ": " << *line.detail;
        ASSERT_TRUE(line.nextStep) << c.name;
        EXPECT_NE(line.nextStep->text.find(c.id == PartID::snapperSnapshots ? "snapper delete"
                                                                            : "timeshift --delete"),
                  std::string::npos)
            << c.name;
    }
    // Snapshots made around updates are a subset of the count, not an addition: 3 in all, 2 of
    // them around updates.
    Part pairs = part(PartID::snapperSnapshots, 1'000'000'000);
    pairs.fromLinuxPlaces = true;
    pairs.snapshotCount = 3;
    pairs.updateSnapshotCount = 2;
    EXPECT_EQ(lineOf(pairs, std::nullopt, {}).detail,
              "3 snapshots \u00B7 2 of them around updates");
}

// "Why do the numbers differ?" follows the figures the page shows: the
// snapshots' reason only where a snapshot line has no size and the line of
// what the parts leave is shown holding something, named as it is shown.
TEST(SystemDataPresentationTest, theReasonsTheNumbersDifferFollowTheFiguresShown)
{
    const std::string notExplained = "Backup snapshots use space, but the system doesn't say how "
                                     "much, so Korvane counts it in \u201CNot explained yet\u201D.";
    const std::string notMeasured = "Backup snapshots use space, but the system doesn't say how "
                                    "much, so Korvane counts it in \u201CNot measured yet\u201D.";
    struct Case {
        const char* name;
        std::vector<Part> inside;
        bool placed;
        std::string snapshotReason; // empty: none
    };
    // The extra reason needs two things at once: a snapshot line without a size, and a rest line
    // that is not 0. A rest of unknown size counts as holding something, while a rest of 0 or no
    // rest line doesn't. The placed flag only decides which title the sentence quotes.
    const Case cases[] = {
        {"snapshots of no size, the rest shown",
         {part(PartID::timeMachineSnapshots, std::nullopt), part(PartID::appData, 5),
          part(PartID::notExplained, 7)},
         false, notExplained},
        {"snapshots sized, the rest shown",
         {part(PartID::timeMachineSnapshots, 3), part(PartID::appData, 5),
          part(PartID::notExplained, 7)},
         false, ""},
        {"snapshots sized, no rest",
         {part(PartID::timeshiftSnapshots, 3), part(PartID::snapperSnapshots, 4),
          part(PartID::appData, 5)},
         true, ""},
        {"one tool of no size, no rest",
         {part(PartID::timeshiftSnapshots, std::nullopt), part(PartID::appData, 5)}, true, ""},
        {"one tool of no size, the rest not measured",
         {part(PartID::timeshiftSnapshots, 3), part(PartID::snapperSnapshots, std::nullopt),
          part(PartID::notExplained, 7)},
         true, notMeasured},
        {"the rest of unknown size",
         {part(PartID::updateSnapshots, std::nullopt), part(PartID::notExplained, std::nullopt)},
         false, notExplained},
        {"the rest is nothing", {part(PartID::timeMachineSnapshots, std::nullopt),
                                 part(PartID::notExplained, 0)},
         false, ""},
        {"no snapshots", {part(PartID::appData, 5), part(PartID::notExplained, 7)}, false, ""},
    };
    for (const Case& c : cases) {
        SystemDataBreakdown breakdown;
        breakdown.inside = c.inside;
        breakdown.placed = c.placed;
        // The total is the same for every row and needn't match the sum of the parts, because the
        // reasons follow the lines on the page and not the arithmetic.
        breakdown.total = 20;
        const Page shown = pageOf(breakdown, 0, {});
        // Working the reasons out again from the finished page must give the same list, which
        // shows that they depend on nothing but what the page shows.
        EXPECT_EQ(shown.reasons, numbersDifferReasons(shown)) << c.name;
        // Four reasons are there in every row; the snapshots' sentence makes a fifth.
        ASSERT_EQ(shown.reasons.size(), c.snapshotReason.empty() ? 4u : 5u) << c.name;
        const bool found =
            std::ranges::find(shown.reasons, c.snapshotReason) != shown.reasons.end();
        EXPECT_TRUE(c.snapshotReason.empty() || found) << c.name;
        // Counting by the opening words catches what the exact search can't: a second copy, or the
        // sentence with the other title, in a row that expects one or none.
        EXPECT_EQ(std::ranges::count_if(shown.reasons,
                                        [](const std::string& reason) {
                                            return reason.starts_with("Backup snapshots use space");
                                        }),
                  c.snapshotReason.empty() ? 0 : 1)
            << c.name;
    }
}

TEST(SystemDataPresentationTest, barWidthsKeepSmallPartsVisibleWhenTheLargeCanPay)
{
    struct Case {
        std::vector<std::int64_t> bytes;
        double width;
        std::vector<double> expected;
    };
    // The widths leave 2 for the gap between neighbours. For 990 and 10 in 202, 200 remain; the
    // small part's share would be 2, so it is raised to 4 and the large one pays, giving 196. For
    // 1, 1 and 8 in 14, 10 remain; raising both small parts to 4 would leave the largest just 2,
    // so the plain shares stay. A width smaller than the gap gives 0 and never a negative width.
    const std::vector<Case> cases{
        {{}, 100, {}},
        {{7}, 100, {100}},
        {{5, 5}, 102, {50, 50}},
        {{990, 10}, 202, {196, 4}},
        {{1, 1, 8}, 14, {1, 1, 8}},
        {{0, 100}, 102, {4, 96}},
        {{5, 5}, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        const auto widths = segmentWidths(c.bytes, c.width);
        ASSERT_EQ(widths.size(), c.expected.size());
        for (std::size_t i = 0; i < widths.size(); ++i)
            EXPECT_NEAR(widths[i], c.expected[i], 1e-9) << c.width << " #" << i;
    }
}

} // namespace
} // namespace korvane::app::system_data_presentation_test

namespace korvane::app::system_data_presentation_test {
namespace {

using namespace SystemDataPresentation;
// Used by the tests from here on. The test of the biggest app folder brings in another GB with a
// using declaration, which hides this one inside that test.
constexpr std::int64_t GB = 1'000'000'000;

TEST(SystemDataPresentationTest, changesOnThePageAndItsLines)
{
    SystemDataBreakdown breakdown;
    breakdown.inside = {part(PartID::swapAndSleep, 6 * GB), part(PartID::notExplained, GB)};
    breakdown.total = 7 * GB;
    SystemDataChanges changes;
    changes.since = testNow.addingSeconds(-3 * 86'400);
    changes.totalBytes = 4 * GB;
    // The change is an hour old while the period began three days ago, so the line has to date it
    // by its own time: "today".
    changes.record(PartID::swapAndSleep, 4 * GB, testNow.addingSeconds(-3600), false);
    changes.namedBytes = 4 * GB;

    // The breakdown alone would give 7 GB and a rise of 4 GB. The home page's texts replace both,
    // and the sign in "+4.1 GB" becomes the word "Up". The parts' own changes are still worked out
    // from the record.
    Page shown = page(breakdown, changes, 0, {}, testNow, "7.1 GB", "+4.1 GB");
    EXPECT_EQ(shown.total, "7.1 GB"); // the home page's figure
    ASSERT_TRUE(shown.change);
    EXPECT_TRUE(shown.change->starts_with("Up 4.1 GB ")) << *shown.change;
    EXPECT_EQ(shown.inside[0].change, "Grew 4 GB today");
    EXPECT_EQ(shown.inside[1].change, std::nullopt);

    // Parts above the total: the home page's figure still, and the change
    // speaks only of what can be seen, without the home page's headline.
    breakdown.partsExceedTotal = true;
    shown = page(breakdown, changes, 0, {}, testNow, "7.1 GB", "+4.1 GB");
    EXPECT_EQ(shown.total, "7.1 GB");
    ASSERT_TRUE(shown.change);
    EXPECT_TRUE(shown.change->starts_with("What Korvane can see: up 4 GB ")) << *shown.change;
}

// The biggest app is what App data itself holds of an app's folder: what
// recipes of other parts found in it (Steam's unfinished downloads and
// shader cache are logs and caches) and the places of other parts inside it
// (the Flatpak installation, the search index) are not App data's.
TEST(SystemDataPresentationTest, theBiggestAppDataFolderIsWhatAppDataHoldsOfIt)
{
    using korvane::testing::found;
    using korvane::testing::GB;
    using korvane::testing::MB;
    // The engine gets no rules, so the names expected below, such as "Steam" and "Code", come from
    // the folder paths.
    const TimelineEngine engine(std::vector<ClassificationRule>{});
    StorageSnapshot bare;
    // A snapshot in which no folders were measured gives no biggest app instead of one of size 0.
    EXPECT_EQ(biggestAppData(bare, engine), std::nullopt);

    // Builds a snapshot from just the three inputs that matter here: folder sizes, what recipes
    // found, and the system's places.
    const auto snapshotOf = [](std::map<std::string, std::int64_t> folders,
                               std::vector<RuleMeasurement> measurements,
                               std::map<std::string, SystemPlaceFigure> places) {
        StorageSnapshot snapshot = korvane::testing::snapshot(0);
        // The rule id is read as the key before the assignment moves the measurement away, so the
        // key is still whole.
        for (RuleMeasurement& measurement : measurements)
            snapshot.measurements[measurement.ruleID] = std::move(measurement);
        snapshot.folders = korvane::testing::folders(std::move(folders));
        // system has to hold a value before the places can be set through it.
        snapshot.system = SystemFacts{};
        snapshot.system->places = std::move(places);
        return snapshot;
    };
    // The sizes are nested: .local/share includes Steam, and .config is as large as Code because
    // it holds nothing else. The two parent folders are the roots in which apps are looked for, so
    // their 40 and 14 GB must not win.
    const std::map<std::string, std::int64_t> steamAndCode{
        {".local/share", 40 * GB},
        {".local/share/Steam", 19'900 * MB},
        {".config", 14 * GB},
        {".config/Code", 14 * GB},
    };
    const std::vector<RuleMeasurement> steamCaches{
        found("steam.unfinished-downloads", StorageCategory::applicationCaches,
              {{".local/share/Steam/steamapps/downloading", 2'510 * MB}}),
        found("steam.shader-cache", StorageCategory::applicationCaches,
              {{".local/share/Steam/steamapps/shadercache/620", 1'400 * MB}}),
    };
    struct Case {
        const char* name;
        StorageSnapshot snapshot;
        std::optional<Context::App> biggest;
    };
    // In the second row 19,900 - 2,510 - 1,400 = 15,990 MB remain, still more than Code's 14 GB.
    // In the third, the 9 GB belong to the application data category and aren't taken off. In the
    // fourth, both large folders are used up entirely by places of other parts, so Code wins with
    // 3 GB.
    const Case cases[] = {
        {"the whole folder where nothing else lies in it", snapshotOf(steamAndCode, {}, {}),
         Context::App{"Steam", 19'900 * MB}},
        {"less what recipes of other parts found in it", snapshotOf(steamAndCode, steamCaches, {}),
         Context::App{"Steam", 15'990 * MB}},
        {"what an app-data recipe found stays App data's",
         snapshotOf(steamAndCode,
                    {found("steam.compat-data", StorageCategory::applicationData,
                           {{".local/share/Steam/steamapps/compatdata/1", 9 * GB}})},
                    {}),
         Context::App{"Steam", 19'900 * MB}},
        {"less the places of other parts in it",
         snapshotOf({{".local/share/flatpak", 30 * GB}, {".local/share/baloo", 20 * GB},
                     {".config/Code", 3 * GB}},
                    {},
                    {{"applications.flatpakUser", {30 * GB, false, {}, {}}},
                     {"searchIndex.baloo", {20 * GB, false, {}, {}}}}),
         Context::App{"Code", 3 * GB}},
        {"never the caches' folder, a root or a folder inside an app's",
         snapshotOf({{".cache", 90 * GB}, {".cache/pip", 80 * GB}, {".config/pip/http", 70 * GB},
                     {".local/state/wireplumber", 1 * MB}},
                    {}, {}),
         Context::App{"wireplumber", 1 * MB}},
        {"ties to the path that sorts first",
         snapshotOf({{".config/Code", 3 * GB}, {".local/share/Steam", 3 * GB}}, {}, {}),
         Context::App{"Code", 3 * GB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(biggestAppData(c.snapshot, engine), c.biggest);
    }
    // A folder that couldn't be read is passed over even with the largest figure, 50 GB here. A
    // label for the winning path replaces the name taken from the folder.
    StorageSnapshot locked = snapshotOf({{".config/Locked", 50 * GB}, {".config/Code", 3 * GB}}, {}, {});
    locked.folders->unreadable = {".config/Locked"};
    locked.folders->labels = std::map<std::string, std::string>{{".config/Code", "Visual Editor"}};
    EXPECT_EQ(biggestAppData(locked, engine), (Context::App{"Visual Editor", 3 * GB}));

    // The app's 3 GB fit into a part of 5 GB and are named. In a part of 2 GB they would
    // contradict the size beside them, so the detail is left out.
    Context context;
    context.biggestApp = Context::App{"Code", 3 * GB};
    EXPECT_EQ(lineOf(part(PartID::appData, 5 * GB), std::nullopt, context).detail,
              "Biggest: Code, 3 GB");
    // Never a folder bigger than the part's own size.
    EXPECT_EQ(lineOf(part(PartID::appData, 2 * GB), std::nullopt, context).detail, std::nullopt);
}

TEST(SystemDataPresentationTest, aPartsPage)
{
    SystemDataBreakdown breakdown;
    breakdown.inside = {part(PartID::swapAndSleep, 6 * GB)};
    const std::vector<SystemDataPoint> points{
        {testNow.addingSeconds(-10 * 86'400), 2 * GB, false},
        {testNow.addingSeconds(-86'400), 6 * GB, false}};
    SystemDataChanges changes;
    // These two changes lie on either side of the limit: 99,999,999 bytes are dropped and
    // 100,000,000 are kept. They are also recorded out of order, 5, 9 and 2 days ago, so the
    // newest-first list below has to be sorted.
    changes.record(PartID::swapAndSleep, 99'999'999, testNow.addingSeconds(-5 * 86'400), false);
    changes.record(PartID::swapAndSleep, 100'000'000, testNow.addingSeconds(-9 * 86'400), false);
    changes.record(PartID::swapAndSleep, -2 * GB, testNow.addingSeconds(-2 * 86'400), false);

    // Unknown ids and parts without points or a place in the breakdown have none.
    EXPECT_EQ(partPage(PartID::spotlight, breakdown, {}, nullptr, {}, testNow), std::nullopt);

    // A fixed language and time zone keep the page's texts the same on every machine.
    const TextLocale london{"en_GB", "Europe/London"};
    auto shown = partPage(PartID::swapAndSleep, breakdown, points,
                          changes.change(PartID::swapAndSleep), {}, testNow, london);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->line.change, std::nullopt);
    EXPECT_EQ(shown->points.size(), 2u);
    // Points are stored in bytes but charted in gigabytes, so 6 GB becomes 6.0.
    EXPECT_DOUBLE_EQ(shown->points[1].gigabytes, 6.0);
    // Steps of 100 MB or more, newest first.
    ASSERT_EQ(shown->changes.size(), 2u);
    EXPECT_EQ(shown->changes[0].text, "Shrank 2 GB");
    EXPECT_EQ(shown->changes[1].text, "Grew 100 MB");
    EXPECT_EQ(shown->note, std::nullopt);

    // A part only the series knows: "Size unknown" and no changes.
    shown = partPage(PartID::spotlight, breakdown, points, nullptr, {}, testNow, london);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->line.size, "Size unknown");
    EXPECT_EQ(shown->note, "No changes in the last 30 days.");
    // Backup snapshots always explain why there is no chart.
    breakdown.inside.push_back(part(PartID::timeMachineSnapshots, std::nullopt));
    // The opposite case: no points at all, but a place in the breakdown, which is also enough for
    // a page.
    shown = partPage(PartID::timeMachineSnapshots, breakdown, {}, nullptr, {}, testNow, london);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->note->starts_with("The system doesn't tell apps how big snapshots are"));

    // The chart's range: padded by at least half a gigabyte, never below 0.
    using Point = PartPage::Point;
    // Two equal values have no spread, so the least padding of 0.5 applies: 0.2 - 0.5 would be
    // negative and is held at 0, and 0.2 + 0.5 gives 0.7. Values of 10 and 30 get more, 3 at each
    // end.
    EXPECT_EQ(chartRange({Point{testNow, 0.2, false}, Point{testNow, 0.2, false}}),
              (std::pair<double, double>{0.0, 0.7}));
    EXPECT_EQ(chartRange({Point{testNow, 10, false}, Point{testNow, 30, false}}),
              (std::pair<double, double>{7.0, 33.0}));
}

} // namespace
} // namespace korvane::app::system_data_presentation_test
