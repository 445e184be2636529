// The diagnostic report and the privacy export of a real machine say what
// the pages say, figure for figure. The machine is a btrfs desktop
// (testing/BtrfsDesktop.h) with Timeshift's and snapper's snapshots, Docker's
// storage that only root can read, an Android system image and a Spotify
// cache in the home. The account scans it twice (the cache grows between
// the scans) with the administrator helper's figures for the places only
// root reads, as the helper's client hands them over: the helper's own
// service measured them as root. The stored snapshots and the scan's
// findings go into a model; the report and the export made from it are
// compared, line by line and field by field, with the pages' own
// presentation functions: Home, the storage map's coverage, the System Data
// page, the finding page, What Changed, Cleanup History and the Trash page.

#include "cleanup/ClassificationEngine.h"
#include "cleanup/FindingPresentation.h"
#include "helper-core/SystemPlaces.h"
#include "helper/HelperService.h"
#include "helper/SnapshotReads.h"
#include "helper/SystemPlaceWalks.h"
#include "history/CleanupRecords.h"
#include "history/EventWording.h"
#include "history/RecordWording.h"
#include "map/MapPresentation.h"
#include "model/AppModel.h"
#include "model/ModelTask.h"
#include "model/RecentTrashEntries.h"
#include "platform/XdgTrash.h"
#include "recipes/RuleStore.h"
#include "report/PrivacyReportExporter.h"
#include "safety/ManagedPlaces.h"
#include "scan/FileSystemScanner.h"
#include "scan/ScannerEnvironment.h"
#include "services/BundleInfo.h"
#include "services/UserDefaults.h"
#include "support/Json.h"
#include "system/SystemDataPlaces.h"
#include "testing/BtrfsDesktop.h"
#include "testing/ChildProcess.h"
#include "testing/DiskUsage.h"
#include "testing/TempDir.h"
#include "testing/WholeScan.h"
#include "text/ByteFormat.h"
#include "timeline/HeroSummaryBuilder.h"
#include "timeline/SnapshotBuilder.h"
#include "timeline/StorageBreakdown.h"
#include "trends/SystemDataPresentation.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace korvane::app::exports_read_the_pages_test {
namespace {

namespace fs = std::filesystem;
using korvane::testing::unprivilegedUserID;
using PartID = SystemDataBreakdown::PartID;

// Decimal megabytes, so 9 * MB asks for 9,000,000 bytes.
constexpr std::int64_t MB = 1'000'000;
// Relative to the home. The same path places the image file and later asks which program keeps
// that folder, so the two can't drift apart.
constexpr const char* imagesPath = "Android/Sdk/system-images/android-34/google_apis/x86_64";

// A rule result as the child hands it over: the recipe by its id.
Json resultJson(const RuleScanResult& result)
{
    Json items = Json::array();
    for (const FindingItem& item : result.items) {
        items.push_back(toJson(item));
    }
    // Just the id of the recipe travels. The reading side looks the full rule up in its own store,
    // so both sides must load the same recipes.
    Json json{{"id", result.rule.id},
              {"status", std::string(rawValue(result.status))},
              {"measurement", toJson(result.measurement)},
              {"items", std::move(items)},
              {"subjects", result.subjects}};
    // The key is left out when there is no note, and decodedResult tests for the key rather than
    // for a null.
    if (result.note) {
        json["note"] = *result.note;
    }
    return json;
}

// Undoes resultJson. An id the store doesn't know, an unknown status, or a measurement or item
// that doesn't decode makes the whole result nullopt; a partial result is never returned.
std::optional<RuleScanResult> decodedResult(const Json& json, const RuleStore& store)
{
    RuleScanResult result;
    // May be the end iterator; it is dereferenced only after the check below has ruled that out.
    const auto rule = std::ranges::find(store.rules(), json.at("id").get<std::string>(),
                                        &ClassificationRule::id);
    const auto status = enumFromRawValue<MeasurementStatus>(json.at("status").get<std::string>());
    const auto measurement = fromJson<SizeMeasurement>(json.at("measurement"));
    if (rule == store.rules().end() || !status || !measurement) {
        return std::nullopt;
    }
    result.rule = *rule;
    result.status = *status;
    result.measurement = *measurement;
    for (const Json& item : json.at("items")) {
        const auto decoded = fromJson<FindingItem>(item);
        if (!decoded) {
            return std::nullopt;
        }
        result.items.push_back(*decoded);
    }
    result.subjects = json.at("subjects").get<std::vector<std::string>>();
    if (json.contains("note")) {
        result.note = json.at("note").get<std::string>();
    }
    return result;
}

// What the child hands back, and du's figures.
struct Machine {
    // Lies under a temporary directory local to measuredMachine, so the test uses it as text for
    // redaction and path lookups, not to read files.
    std::string home;
    std::int64_t dockerBytes = 0; // du of /var/lib/docker
    std::int64_t imageBytes = 0;  // du of the Android system image's folder
    // Oldest first, and exactly two: the test takes the front as "before" and the back as
    // "latest".
    std::vector<StorageSnapshot> snapshots;
    std::vector<RuleScanResult> results; // of the second scan
    SystemInfo system;                   // as the scan read it
};

// Builds the machine once for the suite, since it takes a btrfs image and two scans, and keeps it
// in static members that the tests read.
class ExportsReadThePagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string failure;
        machine = measuredMachine(failure);
        // Kept even when the machine was built, in which case it is empty.
        machineFailure = failure;
    }
    static void TearDownTestSuite() { machine.reset(); }
    // A fatal failure here keeps GoogleTest from running the test body, so the body can
    // dereference `machine` without checking. A host that can't build the desktop therefore fails
    // the test and does not skip it.
    void SetUp() override { ASSERT_TRUE(machine) << machineFailure; }

    static std::optional<Machine> measuredMachine(std::string& failure);

    static std::optional<Machine> machine;
    static std::string machineFailure;
};

std::optional<Machine> ExportsReadThePagesTest::machine;
std::string ExportsReadThePagesTest::machineFailure;

// The helper's answer for every place it measures and the snapshots, made by
// its own service as root, in its wire form.
std::string helperReplyText(const std::string& root, const std::string& home,
                            const std::string& scratch)
{
    std::vector<std::string> ids;
    for (const SystemPlaces::Place& place : SystemPlaces::list) {
        // Places without an id can't be asked for, and an id that occurs on several places is
        // requested once.
        if (place.helperMeasures && !place.id.empty() &&
            std::ranges::find(ids, place.id) == ids.end()) {
            ids.emplace_back(place.id);
        }
    }
    // Asks for the snapshots in the same request. The scan later uses this same id to decide
    // whether it may see them.
    ids.emplace_back(snapshotsPlaceID);
    // Declared ahead of the walks, the snapshot reads and the service, which are all handed it and
    // are destroyed before it.
    IdleTracker activity{30, [] {}};
    const HelperIdentity identity{"app.korvane.Korvane.helper", "app.korvane.Korvane", "1",
                                  std::nullopt, "/usr/bin/Korvane"};
    // Measures below the built root instead of the host's own system folders.
    SystemPlaceWalks walks{[root](std::stop_token stop) {
                               return HelperService::measureSystemPlaces(root, stop);
                           },
                           {}, activity};
    SnapshotReads snapshots{SnapshotReads::dataVolumeReader(root), {}, activity};
    // The requester is the unprivileged account, although the service itself runs as root. The
    // last two paths lie in the scratch directory, where nothing here creates them.
    HelperService service(HelperUser{unprivilegedUserID, unprivilegedUserID, "ann", home, false},
                          identity, activity, walks, snapshots, scratch + "/no-index",
                          scratch + "/no-apps");
    HelperRequest request;
    request.call = HelperCall::systemPlaceSizes;
    request.placeIDs = ids;
    // Encoded to text, so that the scan has to decode it just as a reply that came over the wire.
    return service.handle(request).encoded();
}

// The account's whole scan, the helper answering what it was asked of
// `reply`.
ScanResult scanAsTheAccount(const std::string& root, const std::string& home,
                            const std::string& reply, const std::vector<ClassificationRule>& rules)
{
    // Starts from the live environment and then redirects the home, the system root, the volume
    // and the trash, so that the scan measures the built desktop and not the host.
    ScannerEnvironment environment = ScannerEnvironment::live();
    environment.context.home = home;
    environment.context.systemRoot = root;
    environment.context.temporaryDirectory = std::nullopt;
    environment.volumeURL = home;
    environment.folderChangeLog = nullptr;
    platform::XdgTrash::Environment trash = platform::XdgTrash::liveEnvironment();
    trash.home = home;
    // Cleared so that no data folder carried by the live environment leads the trash away from
    // `home`.
    trash.dataHome = std::nullopt;
    trash.userID = unprivilegedUserID;
    environment.trashLocations = std::make_shared<platform::XdgTrash>(trash);
    SystemDataPlaces places = SystemDataPlaces::live(home, unprivilegedUserID, {}, {});
    places.root.system = root;
    // A fixed release keeps the host's running kernel out of the result.
    places.root.kernelRelease = "6.1.0-18-amd64";
    // Takes the place of the helper's client. It owns a copy of the reply and decodes it anew on
    // each call, because the answer is trimmed to the request below. A reply that doesn't decode
    // or has no sizes counts as no helper.
    places.privileged = [reply](const std::vector<std::string>& ids) -> std::optional<HelperReply> {
        auto answer = HelperReply::decoded(reply, HelperCall::systemPlaceSizes);
        if (!answer || !answer->placeSizes) {
            return std::nullopt;
        }
        // Drops the sizes that weren't asked for, so a scan that forgets to request a place
        // doesn't get its figure by accident.
        std::erase_if(*answer->placeSizes, [&](const auto& entry) {
            return std::ranges::find(ids, entry.first) == ids.end();
        });
        // The snapshots follow the same rule, under their own id.
        if (std::ranges::find(ids, std::string(snapshotsPlaceID)) == ids.end()) {
            answer->snapshots.reset();
        }
        return answer;
    };
    // Stores a copy, so changes to `places` have to be made above this line.
    environment.systemPlaces = std::make_shared<SystemDataPlaces>(places);
    return korvane::testing::wholeScan(environment, rules);
}

// Works in three stages: root lays out the disk and takes the helper's and du's figures, an
// unprivileged child scans twice, and this process reads their text back line by line. Errors
// inside come back as text starting with "failed"; any failure ends as nullopt with the reason in
// `failure`.
std::optional<Machine> ExportsReadThePagesTest::measuredMachine(std::string& failure)
{
    const korvane::testing::TempDir dir;
    // The scanning account has to pass through this directory to reach the desktop; with access
    // for the owner alone it would be stopped here.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    const std::string root = (dir.path() / "root").string();
    const std::string homes = (dir.path() / "home").string();
    const std::string home = homes + "/ann";
    const auto seen = korvane::testing::runWithPrivateMounts(
        [&] {
            // The builder answers with text, and empty text means that it worked.
            return korvane::testing::makeBtrfsDesktop((dir.path() / "desktop.img").string(), root,
                                                      homes)
                .empty();
        },
        [&]() -> std::string {
            // Docker's storage as Docker leaves it: no one else may look in.
            if (!korvane::testing::allocateFile(root + "/var/lib/docker/overlay2/l1/diff", 9 * MB) ||
                !korvane::testing::allocateFile(home + "/" + imagesPath + "/system.img", 12 * MB) ||
                !korvane::testing::allocateFile(home + "/.cache/spotify/Data/a", 2 * MB)) {
                return "failed to lay out the machine";
            }
            // Closed to the account after the file is in place. This is what makes the account's
            // own scan report accessDenied for Docker, on which the test relies.
            fs::permissions(root + "/var/lib/docker", fs::perms::owner_all);
            fs::permissions(homes, fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
            const std::string owner = std::to_string(unprivilegedUserID);
            // Runs after the files are laid out, so they belong to the account too. The account
            // must own the cache folder to add file "b" between the scans.
            if (std::system(("chown -R " + owner + ":" + owner + " '" + home + "'").c_str()) != 0) {
                return "failed to give the home to the account";
            }
            // Taken once, while still root, and given to both scans. The helper's figures are
            // therefore equal in both, and the growth between them comes from the cache.
            const std::string reply = helperReplyText(root, home, dir.path().string());
            std::ostringstream out;
            // Measured here because the account couldn't look into Docker's folder. Each figure
            // gets a tagged line of its own.
            out << "docker " << korvane::testing::duFilesBytes(root + "/var/lib/docker") << "\n"
                << "image " << korvane::testing::duFilesBytes(home + "/Android/Sdk/system-images")
                << "\n";
            const auto scans = korvane::testing::runAsUser(
                unprivilegedUserID, unprivilegedUserID, [&]() -> std::string {
                    // Loaded inside the child. The parent loads the bundled recipes again to
                    // resolve the ids that are handed back.
                    auto store = RuleStore::bundled();
                    if (!store) {
                        return "failed the bundled recipes do not load";
                    }
                    const ScanResult first = scanAsTheAccount(root, home, reply, store->rules());
                    // The first snapshot has no predecessor; the second is built against this one.
                    const auto before = SnapshotBuilder::snapshot(first, nullptr);
                    // The new file is written only once the first snapshot exists. Its 150 MB
                    // clear the 100 MB threshold that the test sets for What Changed.
                    if (!before ||
                        !korvane::testing::allocateFile(home + "/.cache/spotify/Data/b", 150 * MB)) {
                        return "failed the first scan";
                    }
                    ::sync(); // btrfs counts the new blocks as used once they are committed
                    ScanResult second = scanAsTheAccount(root, home, reply, store->rules());
                    // The scans really run close together. Setting the end to 3,600 seconds after
                    // the first makes the interval the same however long they took.
                    second.finishedAt = before->date.addingSeconds(3'600);
                    const auto after = SnapshotBuilder::snapshot(second, &*before);
                    if (!after) {
                        return "failed the second scan";
                    }
                    Json results = Json::array();
                    for (const RuleScanResult& result : second.ruleResults) {
                        results.push_back(resultJson(result));
                    }
                    // One record to a line, because the reader splits at line breaks. Snapshots
                    // start with "{" and the results with "[". The system facts are an object too,
                    // so they need the "system " tag to be told from a snapshot.
                    return encodeJsonText(*before) + "\n" + encodeJsonText(*after) + "\n" +
                           results.dump() + "\nsystem " + encodeJsonText(second.system) + "\n";
                });
            // Good output opens with the first snapshot's "{". Anything else is an error text, or
            // no answer at all, which is shown as "died".
            if (!scans || !scans->starts_with("{")) {
                return "failed scanning as the account: " + scans.value_or("died");
            }
            return out.str() + *scans;
        });
    // No text at all means that the mounts or the desktop couldn't be set up, as opposed to a step
    // that failed inside them.
    if (!seen) {
        failure = "no private mount namespace, loop device or btrfs here";
        return std::nullopt;
    }
    // Good output starts with the "docker " line, so it can't be mistaken for an error.
    if (seen->starts_with("failed")) {
        failure = *seen;
        return std::nullopt;
    }
    auto store = RuleStore::bundled();
    Machine result;
    result.home = home;
    std::istringstream lines(*seen);
    std::string line;
    while (std::getline(lines, line)) {
        // The tag is seven characters long: "docker 9000000" leaves "9000000" for the number.
        if (line.starts_with("docker ")) {
            result.dockerBytes = std::stoll(line.substr(7));
        } else if (line.starts_with("image ")) {
            result.imageBytes = std::stoll(line.substr(6));
        } else if (line.starts_with("system ")) {
            const auto system = decodeJsonText<SystemInfo>(line.substr(7));
            if (!system) {
                failure = "the scan's system facts do not read back";
                return std::nullopt;
            }
            result.system = *system;
        } else if (line.starts_with("{")) {
            const auto snapshot = decodeJsonText<StorageSnapshot>(line);
            if (!snapshot) {
                failure = "a stored snapshot does not read back";
                return std::nullopt;
            }
            result.snapshots.push_back(*snapshot);
        } else if (line.starts_with("[")) {
            const auto json = parseJsonText(line);
            // An array that doesn't parse is treated as empty here, and the check after the loop
            // then reports it as missing results.
            for (const Json& entry : json ? *json : Json::array()) {
                const auto decoded = decodedResult(entry, *store);
                if (!decoded) {
                    failure = "a rule result does not read back";
                    return std::nullopt;
                }
                result.results.push_back(*decoded);
            }
        }
    }
    // Guards what the test takes for granted: a snapshot before, a snapshot after and at least one
    // rule result.
    if (result.snapshots.size() != 2 || result.results.empty()) {
        failure = "the child handed back too little: " + *seen;
        return std::nullopt;
    }
    return result;
}

// Returns a pointer into `findings`, or null when the id is absent. It holds only as long as that
// vector is neither destroyed nor changed.
const StorageFinding* findingOf(const std::vector<StorageFinding>& findings, std::string_view id)
{
    const auto found = std::ranges::find(findings, id, &StorageFinding::id);
    return found == findings.end() ? nullptr : &*found;
}

// Line breaks are dropped, and a break at the very end adds no empty line.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The row of the Findings table for the recipe `id`.
std::string findingRow(const std::vector<std::string>& lines, std::string_view id)
{
    for (const std::string& line : lines) {
        // The bar before the id and the " v" after it pin both ends, so "docker.engine" would not
        // match a row for a longer id that merely contains it. With no match the result is empty,
        // and the cell checks then fail.
        if (line.find("| " + std::string(id) + " v") != std::string::npos) {
            return line;
        }
    }
    return {};
}

// A receipt of 2,001 cache files of which 44 were put back.
CleanupReceipt partlyPutBack(Date date)
{
    CleanupReceipt receipt;
    receipt.id = *Uuid::fromText("123e4567-e89b-12d3-a456-426614174000");
    receipt.actionTitle = "Remove Spotify's cache";
    receipt.date = date;
    receipt.ruleID = "spotify.cache";
    receipt.mechanism = CleanupMechanism::trash;
    receipt.movedToTrash = true;
    receipt.reversible = true;
    receipt.status = CleanupReceipt::Status::awaitingTrashEmpty;
    // Free space rises by 283 MB, far more than the files come to. A text that took this
    // difference for the cleanup's result would show a clearly different figure.
    receipt.availableBytesBefore = 100 * MB;
    receipt.availableBytesAfter = 383 * MB; // another program freed space meanwhile
    // Indexes 0 to 43 are restored, which leaves 1,957 files in the Trash: 1,957 * 51,000 =
    // 99,807,000 bytes.
    for (int index = 0; index < 2'001; ++index) {
        receipt.paths.push_back({"~/.cache/spotify/Data/f" + std::to_string(index),
                                 "~/.local/share/Trash/files/f" + std::to_string(index), 51'000,
                                 index < 44 ? ReceiptPath::Outcome::restored
                                            : ReceiptPath::Outcome::movedToTrash});
    }
    // Counts all the files, also those put back: 102,051,000 bytes. It differs from what is still
    // in the Trash, so a page that showed the expected amount instead would be caught.
    receipt.expectedRecoveryBytes = 2'001 * 51'000;
    return receipt;
}

// Loads the scanned machine into a model, makes the report and the export from one input, and
// computes the expected texts with the functions the pages use. Most figures are compared with
// each other; the du figures and Docker's name tie them to something outside those functions.
TEST_F(ExportsReadThePagesTest, everyLineAndFieldIsThePagesFigure)
{
    auto recipes = RuleStore::bundled();
    ASSERT_TRUE(recipes);
    // The demo only supplies a working set of services; its snapshots, findings, hero and receipts
    // are replaced below.
    auto services = AppServices::makeDemo(*recipes, LaunchOptions::Scenario::standard);
    ASSERT_TRUE(services);
    // Set before the services move into the model, so that the exporter, which takes its redactor
    // from there, hides this machine's home and account name.
    services->redactor = PrivacyRedactor(machine->home, "ann", std::nullopt, {});
    // Declared ahead of the model so that the folder outlives it. Fresh preferences keep settings
    // saved on the host out of the texts.
    const korvane::testing::TempDir preferences;
    AppModel::Overrides overrides;
    overrides.standardDefaults = std::make_shared<UserDefaults>(preferences.path().string(), "s");
    overrides.demoDefaults = std::make_shared<UserDefaults>(preferences.path().string(), "d");
    AppModel model(std::move(*services), overrides);

    const StorageSnapshot& latest = machine->snapshots.back();
    // A fixed moment one minute after the latest scan, passed wherever a time is needed, so
    // relative wording doesn't depend on the clock.
    const Date now = latest.date.addingSeconds(60);
    model.setSnapshots(machine->snapshots);
    ClassificationContext context;
    // The facts as the scan read them in the child, not those of the process running the test.
    context.system = machine->system;
    context.now = now;
    model.setFindings(ClassificationEngine{recipes->rules(), model.services().pathContext}.classify(
        machine->results, context));
    // What Changed's headline of the two scans; the fixture's disk is too
    // small for the gigabyte a change must reach, so it reaches 100 MB here.
    TimelineEngine engine = model.makeTimelineEngine();
    // Lowered on this engine alone. The hero is therefore built here and handed to the model, from
    // which the report takes its headline.
    engine.groupEventThreshold = 100 * MB;
    model.setHero(heroSummary(engine, model.snapshots(), now));
    // Ten minutes before the latest scan, and so fifty minutes after the first: the cleanup falls
    // between the two.
    const CleanupReceipt receipt = partlyPutBack(latest.date.addingSeconds(-600));
    model.setReceipts({receipt});

    BundleInfo bundle;
    bundle.entries = {{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", "7"}};
    // Both exports are made from this one input, so a difference between them can't come from the
    // model having changed in between.
    const ReportInput input = model.diagnosticReportInput(bundle);
    const PrivacyReportExporter exporter{model.services().redactor};
    const std::string report = exporter.diagnosticReport(input);
    const std::vector<std::string> lines = linesOf(report);
    const auto exported = exporter.privacyExport(input);
    ASSERT_TRUE(exported);
    const auto json = parseJsonText(*exported);
    ASSERT_TRUE(json);
    // Matches whole lines, so the bullet and the indentation count as well.
    const auto says = [&](const std::string& line) {
        return std::ranges::find(lines, line) != lines.end();
    };

    // What the pages show, each from its own presentation function.
    const auto home = model.homeStorage({});
    ASSERT_TRUE(home);
    const auto coverage = model.startupDiskCoverage();
    ASSERT_TRUE(coverage);
    const auto mapCoverage = MapCoverage::of(*coverage);
    const SystemDataBreakdown systemData = model.systemDataBreakdown(latest);
    // Gives nullopt when the breakdown has no such part, which lets the caller report a missing
    // snapshot tool instead of following a null pointer.
    const auto systemDataLine = [&](PartID id) -> std::optional<SystemDataPresentation::Line> {
        const auto* part = systemData.part(id);
        if (part == nullptr) {
            return std::nullopt;
        }
        return SystemDataPresentation::line(*part, systemData.missingTotal, nullptr, "", {}, now);
    };
    const auto timeshift = systemDataLine(PartID::timeshiftSnapshots);
    const auto snapper = systemDataLine(PartID::snapperSnapshots);
    // The details are required too, because partText reads them without checking.
    ASSERT_TRUE(timeshift && snapper && timeshift->detail && snapper->detail) << report;
    // A snapshot part as the page shows it: its size, and the count its
    // detail opens with ("2 snapshots, the newest from ...").
    const auto partText = [](const SystemDataPresentation::Line& line, const std::string& between) {
        // Keeps the detail up to its first comma: "2 snapshots, the newest from ..." becomes "(2
        // snapshots)". The separator is a parameter because the System Data lines put ": " after
        // the title and the Findings table a space.
        return line.title + between + line.size + " (" +
               line.detail->substr(0, line.detail->find(',')) + ")";
    };
    const StorageFinding* docker = findingOf(model.findings(), "docker.engine");
    const StorageFinding* images = findingOf(model.findings(), "android.system-images");
    const StorageFinding* snapshots = findingOf(model.findings(), "system.local-snapshots");
    ASSERT_TRUE(docker && images && snapshots) << report;
    // The account's own scan was refused, so a size shown for Docker can't come from the finding.
    // It has to come from the helper's figure, by way of the placed recipes below.
    ASSERT_EQ(docker->status, MeasurementStatus::accessDenied) << "only the helper reads it";
    const auto placed = StorageBreakdown::placeMeasuredRecipes(latest, model.makeTimelineEngine().rules);
    ASSERT_TRUE(placed.contains("docker.engine"));
    EXPECT_EQ(placed.at("docker.engine"), machine->dockerBytes) << "the helper's figure is du's";
    // The account can read the image itself, so here the finding's own size must equal du's.
    EXPECT_EQ(images->allocatedBytes(), machine->imageBytes);
    const auto dockerKeeper = ManagedPlaces::owningInHome("/var/lib/docker", machine->home);
    const auto imagesKeeper =
        ManagedPlaces::owningInHome(machine->home + "/" + imagesPath, machine->home);
    ASSERT_TRUE(dockerKeeper && imagesKeeper);
    // Given no entries from a trash folder, just the receipts, so the single entry stands for the
    // partly restored cleanup.
    const auto trashEntries = RecentTrashEntries::make({}, model.receipts(), now);
    ASSERT_EQ(trashEntries.size(), 1u);

    // Lines of the report, each the page's figure.
    struct Line {
        // Names the page in the failure message; it isn't compared.
        const char* page;
        std::string line;
    };
    std::vector<Line> expected{
        {"Home: used", "- Used: " + home->usedShown},
        {"Home: free", "- Free: " + home->freeShown},
        {"the map's coverage",
         "- Measured: " + ByteFormat::string(mapCoverage ? mapCoverage->measuredBytes
                                                         : coverage->measured()) +
             " of the used space (" + std::to_string(coverage->share()) + "%)"},
        {"System Data: Timeshift", "- " + partText(*timeshift, ": ")},
        {"System Data: snapper", "- " + partText(*snapper, ": ")},
        {"What Changed: headline", "- " + model.hero().headline},
    };
    // If the growth doesn't count as a change, the message prints both used figures and both cache
    // sizes, which tells a scan that missed the growth from a threshold that wasn't reached.
    ASSERT_EQ(model.hero().state, HeroSummary::State::change)
        << "the cache grew 150 MB: used " << machine->snapshots.front().usedBytes() << " then "
        << latest.usedBytes() << ", the cache " << machine->snapshots.front().allocated("spotify.cache").value_or(-1)
        << " then " << latest.allocated("spotify.cache").value_or(-1) << "; " << model.hero().headline;
    for (const HeroRow& row : model.hero().rows) {
        // The rows hang under the headline, hence the two leading spaces.
        expected.push_back({"What Changed: a row", "  - " + row.title + ": " + row.shown});
    }
    for (const Line& line : expected) {
        EXPECT_TRUE(says(line.line)) << line.page << ": " << line.line << "\n" << report;
    }
    // A line of measured space that also said "in use" would bring a second used figure beside the
    // one from Home.
    EXPECT_EQ(std::ranges::count_if(lines, [](const std::string& line) {
                  return line.find(" in use") != std::string::npos && line.starts_with("- Measured");
              }),
              0)
        << "one used figure:\n" << report;

    // The Findings table beside the finding page, System Data and Largest
    // Files' owners, and the export's entry of the same finding.
    struct Row {
        const StorageFinding* finding;
        // Texts that must appear somewhere in the finding's row. The snapshots need two, one for
        // each tool.
        std::vector<std::string> cells;
        std::optional<std::int64_t> allocated;
        // Left empty when no program keeps the place; the export then has no "keptBy", which reads
        // as empty text below.
        std::optional<std::string> keptBy;
    };
    const auto facts = [](const StorageFinding& finding) {
        return FindingPresentation::facts(finding, std::nullopt, {}).spaceUsed;
    };
    // For Docker the size comes from the placed recipes, for the image from the finding. For the
    // snapshots the table names both parts, while the export gives their sum.
    const std::vector<Row> rows{
        {docker,
         {"| " + ByteFormat::string(placed.at("docker.engine")) + " | " +
          title(docker->safety.level) + ", kept by " + ManagedPlaces::ownerName(dockerKeeper->owner) +
          " |"},
         placed.at("docker.engine"),
         ManagedPlaces::ownerName(dockerKeeper->owner)},
        {images,
         {"| " + facts(*images) + " | " + title(images->safety.level) + ", kept by " +
          ManagedPlaces::ownerName(imagesKeeper->owner) + " |"},
         images->allocatedBytes(),
         ManagedPlaces::ownerName(imagesKeeper->owner)},
        {snapshots,
         {partText(*timeshift, " "), partText(*snapper, " ")},
         timeshift->bytes.value_or(0) + snapper->bytes.value_or(0),
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.finding->id);
        const std::string shown = findingRow(lines, row.finding->id);
        for (const std::string& cell : row.cells) {
            EXPECT_NE(shown.find(cell), std::string::npos) << cell << " in\n" << shown;
        }
        // Stays null if no finding has this id, and the object check after the loop catches that
        // before the fields are read.
        Json entry;
        for (const Json& found : (*json)["findings"]) {
            if (found["rule"] == row.finding->id) {
                entry = found;
            }
        }
        ASSERT_TRUE(entry.is_object()) << *exported;
        EXPECT_EQ(entry["allocatedBytes"], *row.allocated) << entry.dump();
        // The scan was denied access to Docker, yet the export gives a size for it, so its status
        // must not claim that nothing could be read.
        EXPECT_NE(entry["status"], "notMeasurable");
        EXPECT_NE(entry["status"], "accessDenied");
        EXPECT_EQ(entry["safety"], std::string(rawValue(row.finding->safety.level)));
        EXPECT_EQ(entry.value("keptBy", std::string()), row.keptBy.value_or("")) << entry.dump();
    }
    // Spelled out, because the checks above compare the name with the same function that produced
    // it.
    EXPECT_EQ(ManagedPlaces::ownerName(dockerKeeper->owner), "Docker");
    for (const Json& entry : (*json)["findings"]) {
        // A size of 0 is allowed only beside the status "measured"; otherwise the size has to be
        // left out.
        EXPECT_FALSE(entry.contains("allocatedBytes") && entry["allocatedBytes"] == 0 &&
                     entry["status"] != "measured")
            << "a figure that was not read is no 0: " << entry.dump();
    }

    // The receipt partly put back: one figure for what it holds in the Trash
    // on the Trash page, in Cleanup History, in What Changed and in the
    // report; no free-space change before a check measured one.
    const std::string inTrash = ByteFormat::string(trashEntries.front().bytes);
    EXPECT_NE(receiptSummaryText(receipt).find(inTrash), std::string::npos)
        << receiptSummaryText(receipt);
    EXPECT_NE(receiptOutcomeText(receipt).find(inTrash), std::string::npos)
        << receiptOutcomeText(receipt);
    // The history row formats the same bytes as an estimate, so its text may differ from `inTrash`
    // though the figure is one.
    EXPECT_EQ(HistoryRow::of(receipt).amount, ByteFormat::estimate(trashEntries.front().bytes));
    const auto receiptLine = std::ranges::find_if(
        lines, [&](const std::string& line) { return line.find(receipt.actionTitle) != std::string::npos; });
    // Fatal, since the iterator is dereferenced right after.
    ASSERT_NE(receiptLine, lines.end()) << report;
    EXPECT_NE(receiptLine->find(receiptSummaryText(receipt)), std::string::npos) << *receiptLine;
    // The receipt does hold free space before and after, but it is still awaiting the emptying of
    // the Trash, so the line must not call anything measured.
    EXPECT_EQ(receiptLine->find("measured"), std::string::npos) << *receiptLine;

    // The export's system and build lines are the report's.
    EXPECT_EQ(input.appState.front().rfind("Build " + (*json)["build"].get<std::string>(), 0), 0u)
        << (*json)["build"];
    // The keys depend on the platform: "system" and "kernel" are tried first, then "macOS" and
    // "macOSBuild". Both values must sit in one line of the report.
    EXPECT_TRUE(says("- " + (*json).value("system", (*json).value("macOS", std::string())) + " (" +
                     (*json).value("kernel", (*json).value("macOSBuild", std::string())) + ")"))
        << *exported;

    // The history export names every snapshot's disk as the privacy export
    // names the disk.
    const auto history = model.exportHistory();
    ASSERT_TRUE(history);
    const auto historyJson = parseJsonText(*history);
    ASSERT_TRUE(historyJson);
    // One entry for each scan; without the count, an empty list would pass the loop below
    // unchecked.
    ASSERT_EQ((*historyJson)["snapshots"].size(), 2u);
    for (const Json& snapshot : (*historyJson)["snapshots"]) {
        EXPECT_EQ(snapshot["volume"]["name"], (*json)["volume"]["name"]);
    }
    // Waits for the model's background jobs while the model and its preferences folder still
    // exist, and fails if they don't finish.
    EXPECT_TRUE(drainWorkerJobs());
}

} // namespace
} // namespace korvane::app::exports_read_the_pages_test
