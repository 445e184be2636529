/*
 * Exercises both JSON exports, history and privacy, by building small domain values, exporting
 * them through a redactor with fixed names, and reading the result back. The builders plant
 * personal details which the tests then look for in the output. Most checks go through the parsed
 * document; those on layout, slash escaping and leaked names search the raw text, because parsing
 * would hide the first two. Expected dates are offsets from one shared base instant, so moving it
 * changes literals throughout.
 */
#include "report/PrivacyReportExporter.h"

#include "testing/HistoryBuilders.h"

#include <gtest/gtest.h>

namespace korvane::privacy_report_exporter_test {
namespace {

using korvane::testing::GB;

// The names here have to match what the builders plant: the home in subjects and receipt paths,
// "alice" in a finding's title, and the host name in a receipt's warning. A detail planted under
// another name would pass through unredacted.
const PrivacyRedactor alice("/home/alice", "alice", "Alice Liddell", {"wonderland"});

// 2025-03-01T09:30:00Z.
constexpr double march1 = 1'740'821'400;

// Gives equal values on each call, which lets a test compare an export with a freshly built
// snapshot. The disk name, the subject path, the folder and the games entry are here to be
// replaced or dropped.
StorageSnapshot fullSnapshot()
{
    StorageSnapshot snapshot = korvane::testing::snapshot(
        march1, 400 * GB,
        {korvane::testing::measurement("pip.cache", StorageCategory::packageCaches, 3 * GB)});
    snapshot.id = 7;
    snapshot.volume.name = "Alice's disk";
    // Reaches the measurement through begin(), which is "pip.cache" only because it is the sole
    // entry. With a second measurement the subject could land on the wrong one.
    snapshot.measurements.begin()->second.subjects = {
        SharedText(std::string("/home/alice/.cache/pip"))};
    snapshot.folders = korvane::testing::folders({{"Documents/taxes", 2 * GB}});
    SystemFacts facts;
    facts.localSnapshots = LocalSnapshotInfo{{Date::fromSecondsSince1970(march1 - 3'600)}, 1};
    facts.spotlightBytes = 1 * GB;
    // Filled in on purpose: the history test expects no "games" key, which would prove little if
    // the snapshot had never held any.
    facts.games = GameFacts{};
    snapshot.system = facts;
    return snapshot;
}

CleanupReceipt receipt()
{
    CleanupReceipt value;
    // The parse result is dereferenced unchecked, so the literal has to stay a well-formed UUID.
    value.id = *Uuid::fromText("123e4567-e89b-12d3-a456-426614174000");
    value.actionTitle = "Move pip cache to Trash";
    value.date = Date::fromSecondsSince1970(march1 + 60);
    value.ruleID = "pip.cache";
    // The two entries cover different routes: one is already written with "~" and has a trash
    // path, the other starts with the full home, failed, and has none.
    value.paths = {
        {"~/Downloads/setup.dmg", "~/.local/share/Trash/files/setup.dmg", 2 * GB,
         ReceiptPath::Outcome::movedToTrash},
        {"/home/alice/.cache/pip/http", std::nullopt, 1 * GB, ReceiptPath::Outcome::failed},
    };
    value.verifiedAt = Date::fromSecondsSince1970(march1 + 7'200);
    value.warnings = {"Wonderland could not reach /home/alice/.cache/pip/http"};
    value.status = CleanupReceipt::Status::partiallyCompleted;
    return value;
}

// A failed parse is recorded with EXPECT_TRUE, not ASSERT_TRUE, since the latter returns without a
// value and cannot be used in a function that returns one. The test then goes on with a default
// Json.
Json parsed(const std::string& text)
{
    auto json = parseJsonText(text);
    EXPECT_TRUE(json) << text;
    return json ? *json : Json();
}

TEST(PrivacyReportExporter, historyExportIsReadableAndHoldsNoPersonalDetail)
{
    const std::vector<StorageSnapshot> snapshots{fullSnapshot()};
    const std::vector<CleanupReceipt> receipts{receipt()};
    // The extra 0.9 seconds shows that fractions are cut off, not rounded: one day later is
    // written as 09:30:00, where rounding would give 09:30:01.
    const auto text = PrivacyReportExporter{alice}.historyExport(
        snapshots, receipts, Date::fromSecondsSince1970(march1 + 86'400.9), SystemInfo{});
    ASSERT_TRUE(text);
    // The search runs over the raw text, so keys are covered as well as values. It is
    // case-sensitive, hence both spellings of a name. Slashes are exported as "\/", so a path must
    // be spelled that way here; with a plain slash it could never match and the check would always
    // pass.
    for (const char* personal : {"alice", "Alice", "wonderland", "Wonderland", "taxes", "123e4567",
                                 "setup.dmg", ".local\\/share"}) {
        EXPECT_EQ(text->find(personal), std::string::npos) << personal << " in\n" << *text;
    }
    EXPECT_NE(text->find("\"originalPath\" : \"~\\/Downloads\\/<file>\""), std::string::npos);
    EXPECT_FALSE(text->ends_with("\n"));

    const Json json = parsed(*text);
    EXPECT_EQ(json["exportedAt"], "2025-03-02T09:30:00Z");
    const Json& snapshot = json["snapshots"][0];
    EXPECT_EQ(snapshot["date"], "2025-03-01T09:30:00Z");
    EXPECT_EQ(snapshot["id"], 7);
    EXPECT_EQ(snapshot["volume"]["name"], "Startup disk");
    EXPECT_EQ(snapshot["volume"]["totalBytes"], 1'000 * GB);
    // Folder sizes are left out altogether, not redacted: a name such as "Documents/taxes" is
    // itself a personal detail.
    EXPECT_FALSE(snapshot.contains("folders"));
    EXPECT_FALSE(snapshot["system"].contains("games"));
    EXPECT_EQ(snapshot["system"]["spotlightBytes"], 1 * GB);
    EXPECT_EQ(snapshot["system"]["localSnapshots"]["timeMachineSnapshotDates"],
              Json::array({"2025-03-01T08:30:00Z"}));
    EXPECT_EQ(snapshot["coverage"], toJson(fullSnapshot().coverage));
    const Json& measurement = snapshot["measurements"]["pip.cache"];
    EXPECT_EQ(measurement["allocatedBytes"], 3 * GB);
    EXPECT_EQ(measurement["subjects"], Json::array({"~/.cache/pip"}));

    const Json& exported = json["receipts"][0];
    EXPECT_EQ(exported["id"], "<id>");
    EXPECT_EQ(exported["date"], "2025-03-01T09:31:00Z");
    EXPECT_EQ(exported["verifiedAt"], "2025-03-01T11:30:00Z");
    // In running text only the home and the names are replaced, so the tail "pip/http" survives.
    // The same path in a path field is shortened as well and ends in "…".
    EXPECT_EQ(exported["warnings"], Json::array({"<this computer> could not reach ~/.cache/pip/http"}));
    // The trash path becomes a fixed text, whatever folder the receipt names: here the item went
    // to ~/.local/share/Trash/files, and neither that folder nor the file name remains.
    EXPECT_EQ(exported["paths"][0], (Json{{"originalPath", "~/Downloads/<file>"},
                                          {"trashPath", "~/.Trash/<item>"},
                                          {"allocatedBytes", 2 * GB},
                                          {"outcome", "movedToTrash"}}));
    EXPECT_EQ(exported["paths"][1]["originalPath"], "~/.cache/pip/…");
    EXPECT_FALSE(exported["paths"][1].contains("trashPath"));
}

// On a distribution every snapshot's disk is named as the privacy export
// names it: the disk that holds the home, never a startup disk.
TEST(PrivacyReportExporter, historyExportNamesEverySnapshotsDiskAsThePrivacyExportDoes)
{
    // Two snapshots with the same personal disk name, so that a replacement applied to just one of
    // them would show.
    StorageSnapshot later = fullSnapshot();
    later.id = 8;
    later.date = Date::fromSecondsSince1970(march1 + 3'600);
    const std::vector<StorageSnapshot> snapshots{fullSnapshot(), later};
    SystemInfo debian;
    debian.distributionName = "Debian GNU/Linux";
    debian.osVersion = "12";
    for (const SystemInfo& system : {SystemInfo{}, debian}) {
        const auto text = PrivacyReportExporter{alice}.historyExport(
            snapshots, {}, Date::fromSecondsSince1970(march1 + 7'200), system);
        ASSERT_TRUE(text);
        ReportInput input;
        input.system = system;
        input.volume = fullSnapshot().volume;
        const Json privacy = parsed(*PrivacyReportExporter{alice}.privacyExport(input));
        const Json json = parsed(*text);
        // Without this check an export with no snapshots would skip the loop below and pass.
        ASSERT_EQ(json["snapshots"].size(), 2U);
        for (const Json& snapshot : json["snapshots"]) {
            EXPECT_EQ(snapshot["volume"]["name"], privacy["volume"]["name"]);
            EXPECT_EQ(snapshot["volume"]["name"], PrivacyReportExporter::diskName(system));
        }
    }
    // Pins the actual words; the loop above only compares the exporter's answers with each other.
    EXPECT_EQ(PrivacyReportExporter::diskName(debian), "Data disk");
}

TEST(PrivacyReportExporter, emptyHistoryIsWrittenInTheExportLayout)
{
    const auto text =
        PrivacyReportExporter{alice}.historyExport({}, {}, Date::fromSecondsSince1970(march1), {});
    ASSERT_TRUE(text);
    // Compared byte for byte: a space on both sides of the colon, empty arrays on one line, and no
    // newline at the end.
    EXPECT_EQ(*text, "{\n"
                     "  \"exportedAt\" : \"2025-03-01T09:30:00Z\",\n"
                     "  \"receipts\" : [],\n"
                     "  \"snapshots\" : []\n"
                     "}");
}

TEST(PrivacyReportExporter, nestedValuesAreIndentedAndKeysSorted)
{
    CleanupReceipt small = receipt();
    // Keeps just the first path, because the expected text below closes the array directly after
    // that entry.
    small.paths.resize(1);
    const std::vector<CleanupReceipt> receipts{small};
    const auto text =
        PrivacyReportExporter{alice}.historyExport({}, receipts, Date::fromSecondsSince1970(0), {});
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("  \"receipts\" : [\n"
                         "    {\n"
                         "      \"actionTitle\" : \"Move pip cache to Trash\",\n"),
              std::string::npos)
        << *text;
    EXPECT_NE(text->find("      \"paths\" : [\n"
                         "        {\n"
                         "          \"allocatedBytes\" : 2000000000,\n"
                         "          \"originalPath\" : \"~\\/Downloads\\/<file>\",\n"
                         "          \"outcome\" : \"movedToTrash\",\n"
                         "          \"trashPath\" : \"~\\/.Trash\\/<item>\"\n"
                         "        }\n"
                         "      ],\n"),
              std::string::npos)
        << *text;
}

TEST(PrivacyReportExporter, namesThatLookLikeJsonCannotBreakTheDocument)
{
    // A user called "false" and a machine called "30" match the words and
    // digits of the JSON itself; only strings are redacted.
    const PrivacyRedactor odd("/home/false", "false", std::nullopt, {"30"});
    // Both fields are given values that collide with the names above. Replacing names in the
    // finished text would turn a bare false into <user>, which is no longer JSON.
    CleanupReceipt value = receipt();
    value.isDemo = false;
    value.expectedRecoveryBytes = 30;
    const std::vector<CleanupReceipt> receipts{value};
    const auto text =
        PrivacyReportExporter{odd}.historyExport({}, receipts, Date::fromSecondsSince1970(march1), {});
    ASSERT_TRUE(text);
    const Json json = parsed(*text);
    EXPECT_EQ(json["receipts"][0]["isDemo"], false);
    EXPECT_EQ(json["receipts"][0]["expectedRecoveryBytes"], 30);
    EXPECT_EQ(json["exportedAt"], "2025-03-01T09:<this computer>:00Z")
        << "the date is a string and is redacted like any other";
}

TEST(PrivacyReportExporter, aDateNoExportCanWriteFailsTheWholeExport)
{
    CleanupReceipt value = receipt();
    // About 31.7 million years after 1970, far past a four-digit year. Everything else in the
    // receipt is valid, so one bad date is enough to return an error in place of any text.
    value.verifiedAt = Date::fromSecondsSince1970(1e15);
    const std::vector<CleanupReceipt> receipts{value};
    const auto text = PrivacyReportExporter{alice}.historyExport(
        {}, receipts, Date::fromSecondsSince1970(march1), {});
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind, ExportError::Kind::dateOutOfRange);
    EXPECT_FALSE(text.error().description().empty());
}

StorageFinding finding()
{
    StorageFinding value;
    value.id = "pip.cache";
    value.rule.id = "pip.cache";
    value.rule.version = 3;
    value.title = "pip cache of alice";
    value.category = StorageCategory::packageCaches;
    value.status = MeasurementStatus::partial;
    value.measurement.allocatedBytes = 3 * GB;
    value.measurement.logicalBytes = 2 * GB;
    value.safety.level = SafetyLevel::safe;
    return value;
}

TEST(PrivacyReportExporter, privacyExportSummarisesTheInput)
{
    ReportInput input;
    input.generatedAt = Date::fromSecondsSince1970(march1);
    input.appVersion = "1.4";
    input.rulesetVersion = "2025.3";
    input.appBuild = "42";
    input.system.osVersion = "12";
    input.system.osBuild = "bookworm";
    input.volume = fullSnapshot().volume;
    input.findings = {finding()};
    const auto text = PrivacyReportExporter{alice}.privacyExport(input);
    ASSERT_TRUE(text);
    const Json json = parsed(*text);
    EXPECT_EQ(json["generatedAt"], "2025-03-01T09:30:00Z");
    EXPECT_EQ(json["macOS"], "12");
    EXPECT_EQ(json["macOSBuild"], "bookworm");
    EXPECT_EQ(json["build"], "42") << "the program's build";
    EXPECT_EQ(json["volume"]["name"], "Startup disk");
    // The level depends on coverage being set in the input, not on the findings: the one finding
    // here is partial, and still no level is written.
    EXPECT_FALSE(json.contains("coverageLevel"));
    // A distribution is named as the report's System section names it, and
    // its disk is the one that holds the home.
    ReportInput debian = input;
    // Setting the distribution name alone switches the keys: the version moves from "macOS" into
    // "system", and the value "bookworm" is now found under "kernel".
    debian.system.distributionName = "Debian GNU/Linux";
    const Json linux = parsed(*PrivacyReportExporter{alice}.privacyExport(debian));
    EXPECT_FALSE(linux.contains("macOS"));
    EXPECT_EQ(linux["system"], "Debian GNU/Linux 12");
    EXPECT_EQ(linux["system"], debian.system.displayVersion());
    EXPECT_EQ(linux["kernel"], "bookworm");
    EXPECT_EQ(linux["build"], "42");
    EXPECT_EQ(linux["volume"]["name"], "Data disk");
    // Whole objects are compared, so a key added to or dropped from an exported finding fails here
    // too.
    EXPECT_EQ(json["findings"], Json::array({Json{{"rule", "pip.cache"},
                                                  {"ruleVersion", 3},
                                                  {"title", "pip cache of <user>"},
                                                  {"category", "packageCaches"},
                                                  {"allocatedBytes", 3 * GB},
                                                  {"logicalBytes", 2 * GB},
                                                  {"safety", "safe"},
                                                  {"status", "partial"}}}));

    // A missing volume leaves its key out, while findings stay present as an empty array.
    ReportInput bare;
    const Json empty = parsed(*PrivacyReportExporter{alice}.privacyExport(bare));
    EXPECT_FALSE(empty.contains("volume"));
    EXPECT_EQ(empty["findings"], Json::array());
}

TEST(PrivacyReportExporter, coverageLevelFollowsTheTiersAndWhatWasMissed)
{
    struct Case {
        std::set<AccessTier> tiers;
        std::int64_t partial;
        std::vector<std::string> skipped;
        const char* level;
    };
    // "full" needs full disk access, no partial rules and nothing skipped. One partial rule or one
    // skipped entry lowers it to "extended", and the standard tier alone gives "limited". The
    // third row shows that "full" does not require the standard tier as well.
    const std::vector<Case> cases{
        {{AccessTier::standard, AccessTier::fullDiskAccess}, 1, {}, "extended"},
        {{AccessTier::standard}, 0, {}, "limited"},
        {{AccessTier::fullDiskAccess}, 0, {}, "full"},
        {{AccessTier::standard, AccessTier::fullDiskAccess}, 0, {"mail"}, "extended"},
    };
    for (const Case& c : cases) {
        ReportInput input;
        // Coverage has to be given a value first, because the lines below write through it.
        input.coverage = ScanCoverage{};
        input.coverage->enabledTiers = c.tiers;
        input.coverage->partialRuleCount = c.partial;
        input.coverage->skippedForAccess = c.skipped;
        const Json json = parsed(*PrivacyReportExporter{alice}.privacyExport(input));
        EXPECT_EQ(json["coverageLevel"], c.level);
    }
}

} // namespace
} // namespace korvane::privacy_report_exporter_test
