/*
 * Builds report inputs in memory, renders them through the exporter and compares the resulting
 * lines, with the privacy export parsed back as JSON in one test. Small builders supply a baseline
 * with fixed dates and sizes, and a test changes just the fields it is about, so the expected
 * texts can be written out literally. Lines are matched either whole, which also rules out
 * additions at their end, or by prefix and count, which also catches duplicates. The last two
 * tests call the exporter's section and sentence methods directly.
 */
#include "report/PrivacyReportExporter.h"
#include "testing/HistoryBuilders.h"
#include "text/ByteFormat.h"

#include <gtest/gtest.h>

namespace korvane::diagnostic_report_test {
namespace {

using korvane::testing::GB;

// The redactor shared by most tests: a home folder, an account name, a full name and two host
// names. Test texts that mention one of them expect `<user>`, `~` or `<this computer>` in its
// place.
const PrivacyRedactor alice("/home/alice", "alice", "Alice Liddell", {"wonderland", "wonderland.local"});

// 2025-03-01T09:30:00Z.
constexpr double march1 = 1'740'821'400;

// Has no volume, coverage, findings or System Data, so the report omits the sections that need
// them until a test fills them in. The fixed generation date keeps the header line predictable.
ReportInput emptyInput()
{
    ReportInput input;
    input.appVersion = "1.4";
    input.rulesetVersion = "2025.03";
    input.system.osVersion = "12";
    input.system.osBuild = "6.1.0-18";
    input.system.distributionName = "Debian GNU/Linux";
    input.generatedAt = Date::fromSecondsSince1970(march1);
    input.appState = {"Administrator helper: off"};
    return input;
}

// Splits at line feeds and keeps empty lines. The piece after the last line feed is kept even when
// empty: "a\n" gives "a" and "", so a comparison of the lines also shows whether the text ends
// with a line feed.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // `find` runs from the new `start` once the body has moved it past the line feed just handled;
    // without that step the same one would be found again.
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// Counts matches at the start of a line, so the same words in the middle of another line do not
// count. Comparing the result with 1 finds both a missing line and a repeated one.
std::size_t countStarting(const std::string& text, std::string_view prefix)
{
    std::size_t count = 0;
    for (const std::string& line : linesOf(text)) {
        count += line.starts_with(prefix) ? 1 : 0;
    }
    return count;
}

// A finding of 2 GB in the package caches, at the safe level, with its recipe at version 3; that
// version is why the expected Rule cells end in "v3". No items are added, so whatever depends on
// places must use the recipe's paths.
StorageFinding finding(std::string id, std::string title, std::vector<std::string> paths)
{
    StorageFinding value;
    value.id = id;
    // `id` was copied into the finding above and is moved from only now; in the other order the
    // finding's own id would be taken from a moved-from string.
    value.rule = korvane::testing::rule(std::move(id), StorageCategory::packageCaches, std::move(paths));
    value.rule.version = 3;
    value.title = std::move(title);
    value.category = StorageCategory::packageCaches;
    // The logical size keeps its default, which the test of the figures expects to be exported as
    // 0 and not left out.
    value.measurement.allocatedBytes = 2 * GB;
    value.safety.level = SafetyLevel::safe;
    return value;
}

// One path of 1 GB moved to the Trash, in a verified receipt. `before` and `after` are the free
// space recorded around the move; the history tests show that their difference alone is not
// reported as a measured change.
CleanupReceipt receipt(std::optional<std::int64_t> before, std::optional<std::int64_t> after)
{
    CleanupReceipt value;
    value.actionTitle = "Move pip cache to Trash";
    // One minute after the report's date, so history lines begin with 2025-03-01T09:31:00Z.
    value.date = Date::fromSecondsSince1970(march1 + 60);
    value.ruleID = "pip.cache";
    value.paths = {{"/home/alice/.cache/pip", std::nullopt, 1 * GB, ReceiptPath::Outcome::movedToTrash}};
    value.expectedRecoveryBytes = 1 * GB;
    value.availableBytesBefore = before;
    value.availableBytesAfter = after;
    value.status = CleanupReceipt::Status::verified;
    return value;
}

// An event of a kind whose own title is what the report shows, which lets tests put names into the
// title and look for them in the output.
StorageEvent event(std::string id, std::string title)
{
    StorageEvent value;
    value.id = std::move(id);
    // One hour before the report's date, hence 08:30:00Z in the expected event lines.
    value.date = Date::fromSecondsSince1970(march1 - 3'600);
    value.kind = StorageEvent::Kind::unattributed;
    value.title = std::move(title);
    return value;
}

// Before the first scan the report holds exactly these lines: the System
// section without volume lines, the three permission lines, an empty findings
// table and the application's own state.
TEST(DiagnosticReport, beforeTheFirstScan)
{
    const std::string report = PrivacyReportExporter{alice}.diagnosticReport(emptyInput());
    const std::vector<std::string> expected{
        "# Korvane diagnostic report",
        "",
        "Generated 2025-03-01T09:30:00Z · Korvane 1.4 · ruleset 2025.03",
        "",
        "This report was created on this computer and contains no user name, host name, serial "
        "number or personal file names. Review it before sharing.",
        "",
        "## System",
        "- Debian GNU/Linux 12 (6.1.0-18)",
        "",
        "## Coverage and permissions",
        "- Read permission: Unknown",
        "- Downloads access: Not requested",
        "- Notifications: Not requested",
        "",
        "## Findings",
        "| Location | Category | Allocated | Safety | Rule |",
        "|---|---|---|---|---|",
        "",
        "## Korvane",
        "- Administrator helper: off",
        "",
    };
    // Comparing the whole list fixes the order, the blank lines and the absence of further
    // sections. Its closing empty string stands for the line feed after the last state line.
    EXPECT_EQ(linesOf(report), expected) << report;
}

// The findings table and the privacy export read one set of figures, the
// pages': Docker's storage, which its recipe could not read, at the size the
// administrator helper gave for its place (and not among the places not
// measured), kept by Docker; Android Studio's system images as kept by
// Android Studio, as Largest Files marks them; the local snapshots at System
// Data's Timeshift and snapper parts; what nothing measured without a size,
// never 0.
TEST(DiagnosticReport, findingsTableAndPrivacyExportReadTheFiguresOfThePages)
{
    using PartID = SystemDataBreakdown::PartID;
    ReportInput input = emptyInput();
    StorageFinding docker = finding("docker.engine", "Docker images and containers",
                                    {"/var/lib/docker", "~/.local/share/docker"});
    // Zero bytes and a refusal make `findingFigures` pass over the finding's own measurement and
    // take the size from `placeMeasured`.
    docker.measurement.allocatedBytes = 0;
    docker.status = MeasurementStatus::accessDenied;
    docker.safety.level = SafetyLevel::guided;
    // With no items, the keeper has to come from the recipe's places, after "~" is expanded to the
    // redactor's home folder.
    StorageFinding images =
        finding("android.system-images", "Android system images",
                {"~/Library/Android/sdk/system-images/*", "~/Android/Sdk/system-images/*"});
    images.safety.level = SafetyLevel::recoverable;
    StorageFinding pip = finding("pip.cache", "pip cache", {"~/.cache/pip"});
    // Differs from the allocated 2 GB, so an export that mixed up the two sizes would fail.
    pip.measurement.logicalBytes = 1 * GB;
    // It has no paths and no size of its own; the probe kind set next is what leads its figures to
    // System Data's snapshot parts.
    StorageFinding snapshots = finding("macos.local-snapshots", "Local backup snapshots", {});
    snapshots.rule.probe = ProbeKind::localSnapshots;
    snapshots.measurement.allocatedBytes = 0;
    snapshots.status = MeasurementStatus::notMeasurable;
    snapshots.safety.level = SafetyLevel::guided;
    // Refused like Docker's storage but without an entry in `placeMeasured`, so it has to end as
    // "Needs access" with no size.
    StorageFinding unreadable = finding("libvirt.images", "Virtual machine disks", {"/srv/vm"});
    unreadable.measurement.allocatedBytes = 0;
    unreadable.status = MeasurementStatus::accessDenied;
    StorageFinding unmeasurable = finding("mail.index", "Mail index", {});
    unmeasurable.measurement.allocatedBytes = 0;
    unmeasurable.status = MeasurementStatus::notMeasurable;
    input.findings = {docker, images, pip, snapshots, unreadable, unmeasurable};
    // The row shows this rounded, as 9.8 GB, while the export must hold the exact byte count.
    input.placeMeasured = {{"docker.engine", 9'780'000'000}};
    ScanCoverage coverage;
    coverage.enabledTiers = {AccessTier::standard};
    // Both ids were skipped, but Docker's has a size from its place, so the report may list just
    // the other as not measured.
    coverage.skippedForAccess = {"docker.engine", "libvirt.images"};
    input.coverage = coverage;
    SystemDataBreakdown breakdown;
    breakdown.total = 20 * GB;
    SystemDataBreakdown::Part timeshift{PartID::timeshiftSnapshots, 2'700'000'000};
    timeshift.snapshotCount = 3;
    // One partial part is enough to make the combined figure partial, although snapper's size is
    // complete.
    timeshift.isPartial = true;
    SystemDataBreakdown::Part snapper{PartID::snapperSnapshots, 4'500'000'000};
    snapper.snapshotCount = 2;
    // Spotlight stands between the two snapshot parts to show that it is left out of the sum: 2.7
    // GB and 4.5 GB make 7.2 GB, where counting it would give 8.2 GB.
    breakdown.inside = {timeshift, {PartID::spotlight, 1 * GB}, snapper};
    input.systemData = breakdown;

    const PrivacyReportExporter exporter{alice};
    const std::vector<std::string> lines = linesOf(exporter.diagnosticReport(input));
    const auto json = parseJsonText(*exporter.privacyExport(input));
    // Fatal, because `entry` below dereferences the parsed value.
    ASSERT_TRUE(json);
    // Finds a row by its Rule cell, such as "| pip.cache v3 |". A missing row gives an empty
    // string, so the cell checks fail with a message naming the cell.
    const auto row = [&](std::string_view id) -> std::string {
        for (const std::string& line : lines) {
            if (line.find("| " + std::string(id) + " v") != std::string::npos) {
                return line;
            }
        }
        return {};
    };
    // Gives a JSON null when no finding has the id, which the check for an object stops on before
    // a field is read.
    const auto entry = [&](std::string_view id) {
        for (const Json& found : (*json)["findings"]) {
            if (found["rule"] == id) {
                return found;
            }
        }
        return Json();
    };
    // The expected cells are built with the exporter's own wording for a part, so the table must
    // agree with the System Data lines.
    const std::string timeshiftSize = exporter.systemDataPartSize(timeshift, std::nullopt);
    const std::string snapperSize = exporter.systemDataPartSize(snapper, std::nullopt);
    // Pins one of these texts to a literal; otherwise the exporter would just be compared with
    // itself.
    ASSERT_EQ(timeshiftSize, "At least 2.7 GB (3 snapshots)");

    struct Case {
        const char* id;
        std::vector<std::string> cells; // the Allocated and Safety cells, in the row
        std::optional<std::int64_t> allocated;
        std::optional<std::int64_t> logical;
        const char* status;
        const char* safety;
        std::optional<std::string> keptBy;
    };
    // A logical size of 0 and none at all are different results: the system images were measured
    // and export 0, while figures taken from a place or from snapshot parts have no logical size
    // and must leave the key out.
    const std::vector<Case> cases{
        {"docker.engine",
         {"| 9.8 GB | Guided, kept by Docker |"},
         9'780'000'000,
         std::nullopt,
         "measured",
         "guided",
         "Docker"},
        {"android.system-images",
         {"| 2 GB | Recoverable, kept by Android Studio |"},
         2 * GB,
         0,
         "measured",
         "recoverable",
         "Android Studio"},
        {"pip.cache", {"| 2 GB | Safe |"}, 2 * GB, 1 * GB, "measured", "safe", std::nullopt},
        {"macos.local-snapshots",
         {"Timeshift snapshots " + timeshiftSize, "snapper snapshots " + snapperSize, "| Guided |"},
         7'200'000'000,
         std::nullopt,
         "partial",
         "guided",
         std::nullopt},
        {"libvirt.images",
         {"| Needs access | Safe |"},
         std::nullopt,
         std::nullopt,
         "accessDenied",
         "safe",
         std::nullopt},
        {"mail.index",
         {"| \u2014 | Safe |"},
         std::nullopt,
         std::nullopt,
         "notMeasurable",
         "safe",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string line = row(c.id);
        for (const std::string& cell : c.cells) {
            EXPECT_NE(line.find(cell), std::string::npos) << cell << " in " << line;
        }
        // An unknown size must not reach the table as a zero.
        EXPECT_EQ(line.find("| 0 KB |"), std::string::npos) << line;
        const Json found = entry(c.id);
        ASSERT_TRUE(found.is_object());
        // Presence is checked apart from the value, because an absent key means "not known" and a
        // 0 would claim a measurement.
        EXPECT_EQ(found.contains("allocatedBytes"), c.allocated.has_value()) << found.dump();
        if (c.allocated) {
            EXPECT_EQ(found["allocatedBytes"], *c.allocated);
        }
        EXPECT_EQ(found.contains("logicalBytes"), c.logical.has_value()) << found.dump();
        if (c.logical) {
            EXPECT_EQ(found["logicalBytes"], *c.logical);
        }
        EXPECT_EQ(found["status"], c.status);
        EXPECT_EQ(found["safety"], c.safety);
        EXPECT_EQ(found.contains("keptBy"), c.keptBy.has_value()) << found.dump();
        if (c.keptBy) {
            EXPECT_EQ(found["keptBy"], *c.keptBy);
        }
    }
    // Matched as a whole line, so Docker's id beside this one would make the check fail.
    EXPECT_NE(std::ranges::find(lines, "- Not measured (permission): libvirt.images"), lines.end());
}

// The Downloads folder's access reads as every page says it: "Included"
// while Full Disk Access holds it, else its own status.
TEST(DiagnosticReport, downloadsAccessReadsAsThePagesSayIt)
{
    struct Case {
        PermissionStatus fullDiskAccess;
        PermissionStatus downloads;
    };
    // In the first case Downloads was not requested, yet Full Disk Access covers it; in the other
    // two the folder's own status has to show.
    const Case cases[] = {
        {PermissionStatus::granted, PermissionStatus::notRequested},
        {PermissionStatus::notGranted, PermissionStatus::granted},
        {PermissionStatus::unknown, PermissionStatus::notRequested},
    };
    for (const Case& c : cases) {
        ReportInput input = emptyInput();
        input.permissions.fullDiskAccess = c.fullDiskAccess;
        input.permissions.downloadsAccess = c.downloads;
        const auto lines = linesOf(PrivacyReportExporter{alice}.diagnosticReport(input));
        // Taken from the function that words this status, so the loop proves agreement with it and
        // not the wording itself.
        const std::string expected =
            "- Downloads access: " + downloadsAccessTitle(input.permissions);
        EXPECT_NE(std::ranges::find(lines, expected), lines.end()) << expected;
    }
    // Repeats the first case against a literal text, which the loop above does not pin down.
    ReportInput included = emptyInput();
    included.permissions.fullDiskAccess = PermissionStatus::granted;
    const auto lines = linesOf(PrivacyReportExporter{alice}.diagnosticReport(included));
    EXPECT_NE(std::ranges::find(lines, "- Downloads access: Included"), lines.end());
}

// A full input with personal details in every place a text can come from:
// each section is there, and none of the details is left.
TEST(DiagnosticReport, fullReportHasEverySectionAndNoPersonalDetail)
{
    ReportInput input = emptyInput();
    input.system.isAppleSilicon = false;
    // 1,000 GB with 400 GB free gives 600 GB used, and 450 GB available less the 400 GB free gives
    // the 50 GB the system can free by itself. The volume's name carries a personal name as well.
    input.volume = VolumeStats{"Alice's disk", 1'000 * GB, 400 * GB, 450 * GB, 0, std::nullopt};
    ScanCoverage coverage;
    coverage.enabledTiers = {AccessTier::standard, AccessTier::downloads};
    coverage.measuredRuleCount = 40;
    coverage.partialRuleCount = 2;
    coverage.classifiedBytes = 300 * GB;
    coverage.usedBytes = 600 * GB;
    coverage.skippedForAccess = {"mail.downloads", "messages.attachments"};
    input.coverage = coverage;
    // 600 GB used less 60 GB not measured gives the expected 540 GB, or 90%. The classified 300 GB
    // in the scan's coverage would give another share, so the source of the figure shows.
    input.measured = DiskMap::Coverage{.used = 600 * GB, .notMeasured = 60 * GB};
    HeroSummary hero;
    hero.state = HeroSummary::State::change;
    hero.headline = "Your disk grew 5 GB since yesterday";
    // What Changed shows the rows, not the recipes that contributed.
    hero.contributors = {{"pip.cache", "pip cache", 3 * GB}, {"npm.cache", "npm cache", -1 * GB}};
    // The rows' text differs from the contributors' sizes, +3.1 GB against 3 GB, so the output
    // tells which of the two lists was printed.
    hero.rows = {HeroRow("Developer", 3'060'000'000, "+3.1 GB"),
                 HeroRow("~/.cache \u203A spotify", 112'000'000, "+0.1 GB")};
    input.hero = hero;
    SystemDataBreakdown breakdown;
    breakdown.total = 20 * GB;
    breakdown.inside = {{SystemDataBreakdown::PartID::spotlight, 2 * GB}};
    input.systemData = breakdown;
    // A recipe's place is shown as this system's: the other system's folder
    // it also looks in is not.
    input.findings = {
        finding("pip.cache", "pip cache of alice", {"~/Library/Caches/pip", "~/.cache/pip"}),
        finding("rootless", "No paths", {}),
        finding("xcode.archives", "Archives", {"~/Library/Developer/Xcode/Archives"})};
    AppleIntelligenceReport ai;
    ai.modelsPresent = true;
    ai.assetGroups = {{"com.apple.a"}, {"com.apple.b"}};
    input.aiReport = ai;
    BudgetEvaluation budget;
    // A name typed by the user may hold the account name; it is expected back as "Downloads of
    // <user>".
    budget.budget.name = "Downloads of alice";
    budget.budget.kind = BudgetRule::Kind::sizeAbove(5 * GB);
    budget.status = BudgetEvaluation::Status::exceeded;
    input.budgets = {budget};
    // Of the two receipts just this one has a later check, so just its line may say "measured +1
    // GB". The other has no free space recorded after the move.
    CleanupReceipt checked = receipt(100 * GB, 101 * GB);
    checked.verifiedAt = Date::fromSecondsSince1970(march1 + 3'600);
    checked.verifiedFreeSpaceChange = 1 * GB;
    input.receipts = {checked, receipt(100 * GB, std::nullopt)};
    // Two items, one moved and one failed, dated a minute before the report: the line must give
    // the counts and the kind of failure, and the paths, which hold the account name, must not
    // appear.
    OperationRecord operation;
    operation.kind = OperationRecord::Kind::fileRemoval;
    operation.status = OperationRecord::Status::partial;
    operation.requestedAt = Date::fromSecondsSince1970(march1 - 60);
    OperationItem moved;
    moved.originalPath = "/home/alice/Documents/a";
    moved.state = OperationItem::State::movedToTrash;
    OperationItem failed;
    failed.originalPath = "/home/alice/Documents/b";
    failed.state = OperationItem::State::failed;
    failed.failure = OperationFailure{OperationFailureKind::permissionDenied, "Posix", 13, "denied", {}};
    operation.items = {moved, failed};
    input.operations = {operation};
    // The application's own state lines pass through redaction too: the home folder in this path
    // has to become "~".
    input.appState.push_back("Database at /home/alice/.local/share/Korvane");
    StorageEvent related = event("op-1", "Removed files");
    // The link to an operation is what keeps this event out of Recent events; removals have a
    // section of their own.
    related.relatedOperationID = *Uuid::fromText("123e4567-e89b-12d3-a456-426614174000");
    StorageEvent explained = event("e-1", "Alice's cache grew");
    // The cause is redacted along with the title, and holds both the account name and the host
    // name.
    explained.cause = "a download by alice on wonderland";
    input.events = {related, explained};

    const std::string report = PrivacyReportExporter{alice}.diagnosticReport(input);
    // The search is case-sensitive, so the account name is looked for in both spellings. The last
    // part of the full name is looked for by itself, in case just a part of that name was
    // replaced.
    for (const char* personal : {"/home/alice", "alice", "Alice", "wonderland", "Liddell"}) {
        EXPECT_EQ(report.find(personal), std::string::npos) << personal << " in\n" << report;
    }
    // These are prefixes, each expected exactly once. The two receipts' lines are the same up to
    // "expected 1 GB," and differ right after it, so neither prefix matches the other's line. A
    // finding without paths, and one whose place belongs to the other system, both show a dash as
    // their location.
    for (const char* line : {
             "- Processor: Intel",
             "- Capacity: 1 TB",
             "- Used: 600 GB",
             "- Free: 400 GB",
             "- Space the system can free by itself (estimate): 50 GB",
             "- Extended coverage; 40 locations measured",
             "- Partially measured: 2 locations",
             "- Measured: 540 GB of the used space (90%)",
             "- Not measured yet: 60 GB",
             "- Not measured (permission): mail.downloads, messages.attachments",
             "## Recent change",
             "  - Developer: +3.1 GB",
             "  - ~/.cache \u203A spotify: +0.1 GB",
             "## System Data",
             "- Total: 20 GB",
             "| pip cache of <user> (~/.cache/pip) | Package manager caches | 2 GB | Safe | "
             "pip.cache v3 |",
             "| No paths (\u2014) | Package manager caches | 2 GB | Safe | rootless v3 |",
             "| Archives (\u2014) | Package manager caches | 2 GB | Safe | xcode.archives v3 |",
             "## Local AI models",
             "- Model storage: present (size not measurable)",
             "- Asset groups: com.apple.a, com.apple.b",
             "## Budgets",
             "- Downloads of <user>: Over limit (Warn above 5 GB)",
             "## Cleanup History",
             "- 2025-03-01T09:31:00Z: Move pip cache to Trash — expected 1 GB, measured +1 GB, "
             "Verified, 1 item(s), rule pip.cache",
             "- 2025-03-01T09:31:00Z: Move pip cache to Trash — expected 1 GB, Verified, 1 "
             "item(s), rule pip.cache",
             "## Removal operations",
             "- 2025-03-01T09:29:00Z: selected-file removal, partial, 2 item(s), 1 in Trash, "
             "method "
             "trash, 0 permanently deleted; items: permissionDenied (Posix 13)",
             "- Database at ~/.local/share/Korvane",
             "## Recent events",
             "- 2025-03-01T08:30:00Z: <user>'s cache grew — Note: a download by <user> on <this "
             "computer>",
         }) {
        EXPECT_EQ(countStarting(report, line), 1u) << line << " missing in\n" << report;
    }
    EXPECT_EQ(report.find("Removed files"), std::string::npos) << "events of an operation stay out";
    EXPECT_EQ(report.find("pip cache: +3 GB"), std::string::npos) << "no page lists the recipes";
    // The prefix is counted again by itself, because a second "Used" line with another figure
    // would not match the full line above.
    EXPECT_EQ(countStarting(report, "- Used:"), 1u);
    EXPECT_EQ(report.find("in use ("), std::string::npos) << "one used figure";
    EXPECT_FALSE(report.ends_with("\n"));
}

// Cleanup History gives a free-space change only once a check after the
// Trash was emptied measured it, and for a receipt partly put back what it
// still holds in the Trash, never what it once moved.
TEST(DiagnosticReport, cleanupHistoryGivesWhatThePagesGive)
{
    using Outcome = ReceiptPath::Outcome;
    // Free space rose by 283 MB while the files were still in the Trash. Something else caused
    // that, so the line must not give it as a measured change.
    CleanupReceipt inTrash = receipt(100 * GB, 100 * GB + 283'000'000);
    inTrash.status = CleanupReceipt::Status::awaitingTrashEmpty;
    // The recorded free space is the same before and after, so the expected +900 MB can come from
    // nothing but the later check.
    CleanupReceipt checked = receipt(100 * GB, 100 * GB);
    checked.verifiedAt = Date::fromSecondsSince1970(march1 + 3'600);
    checked.verifiedFreeSpaceChange = 900'000'000;
    CleanupReceipt partly = receipt(std::nullopt, std::nullopt);
    partly.status = CleanupReceipt::Status::awaitingTrashEmpty;
    // Removes the builder's 1 GB path, which would otherwise be counted as still in the Trash.
    partly.paths.clear();
    // The first 44 of 2,001 items are put back, which leaves 1,957 of 51,000 bytes: 99,807,000
    // bytes, shown as 99.8 MB. The full 102,051,000 bytes would show as a different figure.
    for (int index = 0; index < 2'001; ++index) {
        partly.paths.push_back({"~/.cache/chrome/" + std::to_string(index), "~/.local/share/Trash/x",
                                51'000, index < 44 ? Outcome::restored : Outcome::movedToTrash});
    }
    partly.expectedRecoveryBytes = 2'001 * 51'000;
    // Checks the test data before the wording, so a wrong sum is not mistaken for a wrong
    // sentence.
    ASSERT_EQ(partly.bytesInTrash(), 1'957 * 51'000);
    struct Case {
        const char* name;
        CleanupReceipt receipt;
        std::string line;
    };
    const std::vector<Case> cases{
        {"in the Trash, a change seen meanwhile", inTrash,
         "- 2025-03-01T09:31:00Z: Move pip cache to Trash — expected 1 GB, In Trash, 1 item(s), "
         "rule pip.cache"},
        {"checked after the Trash was emptied", checked,
         "- 2025-03-01T09:31:00Z: Move pip cache to Trash — expected 1 GB, measured +900 MB, "
         "Verified, 1 item(s), rule pip.cache"},
        {"partly put back", partly,
         "- 2025-03-01T09:31:00Z: Move pip cache to Trash — About 99.8 MB is still in the Trash; "
         "44 of 2001 items were put back. In Trash, 2001 item(s), rule pip.cache"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportInput input = emptyInput();
        input.receipts = {c.receipt};
        const std::vector<std::string> lines =
            linesOf(PrivacyReportExporter{alice}.diagnosticReport(input));
        // The whole line must match, so an added "measured" part makes the first case fail.
        EXPECT_NE(std::ranges::find(lines, c.line), lines.end())
            << PrivacyReportExporter{alice}.diagnosticReport(input);
    }
}

// An account named like a word of the report's own sentences ("demo", as
// Demo Mode's is; "data") leaves those sentences whole; the names the user
// gave and the names of folders still lose it.
TEST(DiagnosticReport, anAccountNamedLikeOneOfItsWordsLeavesTheReportsOwnWords)
{
    struct Case {
        const char* account;
        std::vector<std::string> kept;
        std::vector<std::string> redacted;
    };
    // The kept lines contain the account's word in the report's own phrases, such as "Demo Mode"
    // or "App data". The redacted lines have the same word inside a budget's name and an event's
    // title.
    const std::vector<Case> cases{
        {"demo",
         {"- Build 1, Demo Mode", "- App data: 3 GB", "## Budgets"},
         {"- <user> downloads: Over limit (Warn above 5 GB)",
          "- 2025-03-01T08:30:00Z: A folder named <user> grew"}},
        {"data",
         {"- Build 1, Demo Mode", "- App data: 3 GB", "| Application data (~/.config) |"},
         {"- <user> downloads: Over limit (Warn above 5 GB)",
          "- 2025-03-01T08:30:00Z: A folder named <user> grew"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        // The account's word is also the last part of the home folder, as on a real system, so
        // replacing paths and replacing names are both in play.
        const std::string home = std::string("/home/") + c.account;
        ReportInput input = emptyInput();
        input.appState = {"Build 1, Demo Mode"};
        SystemDataBreakdown breakdown;
        breakdown.total = 20 * GB;
        breakdown.inside = {{SystemDataBreakdown::PartID::appData, 3 * GB}};
        input.systemData = breakdown;
        StorageFinding appData = finding("app.data", "Application data", {"~/.config"});
        appData.rule.title = "Application data";
        input.findings = {appData};
        BudgetEvaluation budget;
        // The name begins with the account's word, so the expected line begins with "<user>"
        // although the rest of it is the report's own wording.
        budget.budget.name = std::string(c.account) + " downloads";
        budget.budget.kind = BudgetRule::Kind::sizeAbove(5 * GB);
        budget.status = BudgetEvaluation::Status::exceeded;
        input.budgets = {budget};
        input.events = {event("e-1", std::string("A folder named ") + c.account + " grew")};

        // No full name and no host names are given, so the account and its home folder are the
        // sole sources of replacements.
        const std::string report =
            PrivacyReportExporter{PrivacyRedactor(home, c.account, std::nullopt, {})}
                .diagnosticReport(input);
        for (const std::string& line : c.kept) {
            EXPECT_EQ(countStarting(report, line), 1u) << line << " missing in\n" << report;
        }
        // The expected text already holds "<user>", so a name left in place fails to match.
        for (const std::string& line : c.redacted) {
            EXPECT_EQ(countStarting(report, line), 1u) << line << " missing in\n" << report;
        }
    }
}

// Fills each list past its limit and counts what is left: 61 findings give 60 rows, 31 receipts
// and 31 operations give 30 lines each, and 30 events give 25.
TEST(DiagnosticReport, listsAreCutAtTheirLimits)
{
    ReportInput input = emptyInput();
    for (int index = 0; index < 61; ++index) {
        input.findings.push_back(finding("rule" + std::to_string(index), "T", {}));
    }
    for (int index = 0; index < 31; ++index) {
        input.receipts.push_back(receipt(std::nullopt, std::nullopt));
        // The date and status keep their defaults, which is why the lines looked for start at
        // 1970-01-01 and say "preparing".
        OperationRecord record;
        record.removalMethod = RemovalMethod::permanent;
        input.operations.push_back(record);
    }
    for (int index = 0; index < 30; ++index) {
        // Numbered titles show which events remain, not just how many.
        input.events.push_back(event("e" + std::to_string(index), "Event " + std::to_string(index)));
    }
    const std::string report = PrivacyReportExporter{alice}.diagnosticReport(input);
    EXPECT_EQ(countStarting(report, "| T ("), 60u);
    EXPECT_EQ(countStarting(report, "- 2025-03-01T09:31:00Z: Move pip cache"), 30u);
    EXPECT_EQ(countStarting(report, "- 1970-01-01T00:00:00Z: selected-file removal, preparing"), 30u) << report;
    EXPECT_NE(report.find("method permanent"), std::string::npos);
    EXPECT_EQ(countStarting(report, "- 2025-03-01T08:30:00Z: Event "), 25u);
    // The list keeps events 0 to 24 in the order given and drops the rest. The builder gives them
    // one shared date, so the date cannot decide the cut.
    EXPECT_NE(report.find("Event 24"), std::string::npos);
    EXPECT_EQ(report.find("Event 25"), std::string::npos);
}

// A "|" or a line break in a title or a path would end the cell or the row
// and shift every column after it.
TEST(DiagnosticReport, tableCellsCannotBreakTheTable)
{
    ReportInput input = emptyInput();
    // The id, the title and the path each hold a "|", and the title has three forms of line break:
    // a line feed, a carriage return with a line feed, and the Unicode line separator.
    input.findings = {finding("a|b", "Cache | of\nthe\r\nbuild\u2028tool", {"/srv/x|y\nz"})};
    const std::string report = PrivacyReportExporter{alice}.diagnosticReport(input);
    // A "|" is escaped with a backslash and each break character becomes one space, so the
    // carriage return and line feed leave two spaces before "build".
    EXPECT_EQ(countStarting(report, "| Cache \\| of the  build tool (/srv/x\\|y z) | Package manager caches | "
                                    "2 GB | Safe | a\\|b v3 |"),
              1u)
        << report;
    // Had the title's first line feed survived, a line would begin with "the".
    EXPECT_EQ(report.find("\nthe"), std::string::npos);
}

// The used, free and kept-apart space are Home's (the blocks in use as df
// counts them), and the share measured is the storage map's, never above
// the used space.
TEST(DiagnosticReport, spaceAndCoverageAreHomesAndTheMapsFigures)
{
    using Coverage = DiskMap::Coverage;
    struct Case {
        const char* name;
        VolumeStats volume;
        std::optional<Coverage> measured;
        std::vector<std::string> lines;
        std::vector<std::string> absent;
    };
    // Of 1,000 bytes, 400 are free and 50 set apart, so 550 are in use; the 600 of the plain cases
    // would count the reserve as used.
    VolumeStats reserved{"d", 1000, 400, 450, 0, {}};
    reserved.reservedBytes = 50;
    // Copied after the reserve is set, so the two volumes differ in the flag alone, and with it in
    // the label of the same 50 bytes.
    VolumeStats kept = reserved;
    kept.reservedForRoot = false;
    // The figures are a few bytes so that limits and rounding show. Free space of 200 on a volume
    // of 100 gives 0 used, not a negative size, and 150 available below 200 free gives 0 the
    // system can free. One byte measured of 200 is 0.5% and rounds up to 1%. With 0 bytes used
    // there is nothing to take a share of, so the "Measured" line is left out, as it is without a
    // map.
    const std::vector<Case> cases{
        {"available above the size",
         {"d", 100, 200, 150, 0, {}},
         Coverage{.used = 100, .excess = 200},
         {"- Used: 0 KB", "- Free: 200 bytes",
          "- Space the system can free by itself (estimate): 0 KB",
          "- Measured: 100 bytes of the used space (100%)",
          "- Measured sizes beyond the space in use: 200 bytes"},
         {"Not measured yet"}},
        {"nothing used",
         {"d", 1000, 400, 500, 0, {}},
         Coverage{.used = 0},
         {"- Used: 600 bytes", "- Space the system can free by itself (estimate): 100 bytes"},
         {"- Measured:"}},
        {"no map yet",
         {"d", 1000, 400, 500, 0, {}},
         std::nullopt,
         {"- Used: 600 bytes"},
         {"- Measured:", "Reserved", "Kept"}},
        {"halves round away from zero",
         {"d", 1000, 400, 400, 0, {}},
         Coverage{.used = 200, .notMeasured = 199},
         {"- Used: 600 bytes", "- Measured: 1 byte of the used space (1%)",
          "- Not measured yet: 199 bytes"},
         {}},
        {"the map's reason, the helper reached",
         {"d", 1000, 400, 400, 0, {}},
         Coverage{.used = 200, .notMeasured = 50, .reason = DiskMap::Unmeasured::unsizedSnapshots},
         {"- Not measured yet: 50 bytes",
          "- " + DiskMap::notMeasuredSentence(DiskMap::Unmeasured::unsizedSnapshots)},
         {"administrator helper"}},
        {"reserved for root",
         reserved,
         Coverage{.used = 550, .notMeasured = 55},
         {"- Used: 550 bytes", "- Free: 400 bytes", "- Reserved for the system: 50 bytes",
          "- Measured: 495 bytes of the used space (90%)"},
         {"Kept by"}},
        {"kept by the file system",
         kept,
         std::nullopt,
         {"- Used: 550 bytes", "- Kept by the file system: 50 bytes"},
         {"Reserved for"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportInput input = emptyInput();
        input.volume = c.volume;
        // An empty scan coverage is enough here, since the measured share is expected to come from
        // the map's figures set next.
        input.coverage = ScanCoverage{};
        input.measured = c.measured;
        const std::string report = PrivacyReportExporter{alice}.diagnosticReport(input);
        for (const std::string& line : c.lines) {
            EXPECT_EQ(countStarting(report, line), 1u) << line << " in\n" << report;
        }
        // Searched for anywhere in the report and not just at line starts, so the words must not
        // turn up inside another line either.
        for (const std::string& text : c.absent) {
            EXPECT_EQ(report.find(text), std::string::npos) << text << " in\n" << report;
        }
        EXPECT_EQ(report.find("of used space attributed"), std::string::npos) << report;
    }
}

// Goes through the shapes a part's size and the total can take: exact, at least, with a snapshot
// count, of unknown size, unchecked, above the total, counted apart and placed.
TEST(DiagnosticReport, systemDataLines)
{
    using PartID = SystemDataBreakdown::PartID;
    using Missing = SystemDataBreakdown::MissingTotal;
    const PrivacyReportExporter exporter{alice};
    SystemDataBreakdown breakdown;
    // The breakdown has no total, so this reason is what the Total line has to give in its place.
    breakdown.missingTotal = Missing::needsDownloadsAccess;
    SystemDataBreakdown::Part snapshots{PartID::timeMachineSnapshots, 5 * GB};
    snapshots.snapshotCount = 3;
    SystemDataBreakdown::Part stale{PartID::spotlight, 2 * GB};
    // The size is still shown, with a note that the last scan could not check it.
    stale.couldntCheck = true;
    // Each size as the System Data page shows it: snapper's snapshots at
    // least what btrfs counts for them, Timeshift's of no known size.
    SystemDataBreakdown::Part snapper{PartID::snapperSnapshots, 4'500'000'000};
    snapper.snapshotCount = 12;
    snapper.isPartial = true;
    // With a count but no size, the count is still given and followed by "size unknown".
    SystemDataBreakdown::Part timeshift{PartID::timeshiftSnapshots, std::nullopt};
    timeshift.snapshotCount = 1;
    SystemDataBreakdown::Part logs{PartID::logsCachesAndTemporary, 1 * GB};
    logs.isPartial = true;
    breakdown.inside = {snapshots,
                        snapper,
                        timeshift,
                        logs,
                        stale,
                        {PartID::swapAndSleep, std::nullopt},
                        {PartID::notExplained, std::nullopt}};
    // Compares the full list, so the parts must keep the order of `inside`, and those without a
    // size must still have a line.
    EXPECT_EQ(exporter.systemDataLines(breakdown),
              (std::vector<std::string>{
                  "## System Data",
                  "- Total: can't be worked out (needs access to Downloads)",
                  "- " + title(PartID::timeMachineSnapshots) + ": 5 GB (3 snapshots)",
                  "- " + title(PartID::snapperSnapshots) + ": At least 4.5 GB (12 snapshots)",
                  "- " + title(PartID::timeshiftSnapshots) + ": 1 snapshots, size unknown",
                  "- " + title(PartID::logsCachesAndTemporary) + ": At least 1 GB",
                  "- " + title(PartID::spotlight) + ": 2 GB (couldn't check at the last scan)",
                  "- " + title(PartID::swapAndSleep) + ": size unknown",
                  "- " + title(PartID::notExplained) + ": size unknown",
              }));

    // The unexplained rest reads "not measured yet" only when nothing was measured.
    const SystemDataBreakdown::Part rest{PartID::notExplained, std::nullopt};
    // The three checks vary one thing at a time: the reason for the missing total, then the part.
    // "Not measured yet" needs both the unexplained rest and that reason.
    EXPECT_EQ(exporter.systemDataPartSize(rest, Missing::notMeasuredYet), "not measured yet");
    EXPECT_EQ(exporter.systemDataPartSize(rest, std::nullopt), "size unknown");
    EXPECT_EQ(exporter.systemDataPartSize({PartID::spotlight, std::nullopt}, Missing::notMeasuredYet),
              "size unknown");

    // Parts above the total (a disk written to while it was walked): the
    // figure every page shows, and the map's sentence with its excess.
    SystemDataBreakdown total;
    // The total of 9 GB is below its one part of 10 GB, so the total shown has to rise to 10 GB;
    // the excess of 1 GB is passed in separately by the caller.
    total.total = 9 * GB;
    total.inside = {{PartID::appData, 10 * GB}};
    total.partsExceedTotal = true;
    EXPECT_EQ(exporter.systemDataLines(total, 1 * GB),
              (std::vector<std::string>{"## System Data",
                                        "- Total: " + ByteFormat::string(total.shownTotal()),
                                        "- " + DiskMap::excessSentence(1 * GB),
                                        "- " + title(PartID::appData) + ": 10 GB"}));
    // Without the excess argument the total is still the raised one. Index 1 is the line right
    // after the heading.
    EXPECT_EQ(exporter.systemDataLines(total)[1], "- Total: 10 GB");
    // The same breakdown is reused for the parts counted apart, so just the last line is compared
    // from here on.
    total.inside.clear();
    total.separately = {{PartID::deviceBackups, 1 * GB}};
    EXPECT_EQ(exporter.systemDataLines(total).back(),
              "- Counted separately by the system: " + title(PartID::deviceBackups) + " 1 GB");
    // A second part joins the first in one sentence with "and" instead of getting a line of its
    // own.
    total.separately.push_back({PartID::messagesAndMail, 2 * GB});
    EXPECT_EQ(exporter.systemDataLines(total).back(),
              "- Counted separately by the system: " + title(PartID::deviceBackups) + " 1 GB and " +
                  title(PartID::messagesAndMail) + " 2 GB");
    // Where the system's places were measured, System Data is its named
    // parts, as on Home and the map; what they leave is no part of it.
    SystemDataBreakdown placed;
    // Of the 10 GB total, 4 GB is the unexplained rest. With `placed` set it is taken off the
    // total, which leaves 6 GB, and its line disappears.
    placed.placed = true;
    placed.total = 10 * GB;
    placed.inside = {{PartID::appData, 6 * GB}, {PartID::notExplained, 4 * GB}};
    EXPECT_EQ(exporter.systemDataLines(placed),
              (std::vector<std::string>{"## System Data", "- Total: 6 GB",
                                        "- " + title(PartID::appData) + ": 6 GB"}));
    // An untouched breakdown has neither a total nor parts, and is expected to read as not
    // measured yet.
    SystemDataBreakdown none;
    EXPECT_EQ(exporter.systemDataLines(none),
              (std::vector<std::string>{"## System Data", "- Total: can't be worked out (not measured yet)"}));
}

// For a folder change with a known size, the sentence is made from the event's id and the sign of
// the change instead of its title, which keeps folder names such as "Projects/app" out of the
// text.
TEST(DiagnosticReport, eventSentences)
{
    struct Case {
        std::string id;
        StorageEvent::Kind kind;
        std::optional<std::int64_t> delta;
        std::string expected;
    };
    using Kind = StorageEvent::Kind;
    // The id gives the subject: a "crossover" or "whisky" source makes a bottle and "steam" a
    // game, and ".cache/pip" counts as app data where "Projects/app" is a folder. The sign picks
    // the verb, so "game-grew" with -2 GB reads "shrank 2 GB", and a change of 0 reads "grew".
    // Without a size, or with another kind of event, the title stays, as the last two cases show.
    const std::vector<Case> cases{
        {"game-installed-steam:1", Kind::folderChange, 3 * GB, "A game was installed (3 GB)"},
        {"game-removed-x-crossover:b", Kind::folderChange, -3 * GB, "A bottle was removed (3 GB)"},
        {"game-grew-x-whisky:b", Kind::folderChange, 2 * GB, "A bottle grew 2 GB"},
        {"game-grew-steam:1", Kind::folderChange, -2 * GB, "A game shrank 2 GB"},
        {"library-folders-1", Kind::folderChange, 1 * GB, "App data in your home folder grew 1 GB"},
        {"folder-100-.cache/pip", Kind::folderChange, -1 * GB, "App data in your home folder shrank 1 GB"},
        {"folders-1", Kind::folderChange, 0, "Your folders grew 0 KB"},
        {"folder-100-Projects/app", Kind::folderChange, -4 * GB,
         "A folder in your home folder shrank 4 GB"},
        {"folder-100-Projects/app", Kind::folderChange, std::nullopt, "Own title"},
        {"game-installed-steam:1", Kind::unattributed, 3 * GB, "Own title"},
    };
    for (const Case& c : cases) {
        // The builder's kind would always lead to the title, so each case replaces it, and its
        // size is set even when there is none.
        StorageEvent value = event(c.id, "Own title");
        value.kind = c.kind;
        value.deltaBytes = c.delta;
        EXPECT_EQ(PrivacyReportExporter{alice}.eventSentence(value), c.expected) << c.id;
    }
}

} // namespace
} // namespace korvane::diagnostic_report_test
