#include "records/OperationRecord.h"

#include "HistoryRecordTesting.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <set>

namespace korvane::operation_record_test {
namespace {

using korvane::testing::keysOf;
using korvane::testing::throughJsonText;
using korvane::testing::uuidNumber;
using Kind = OperationRecord::Kind;
using Status = OperationRecord::Status;
using Role = OperationItem::Role;
using State = OperationItem::State;

OperationItem item(std::uint8_t number, Role role, State state, std::int64_t bytes = 1'000,
                   std::optional<std::string> trashPath = std::nullopt)
{
    return OperationItem{
        uuidNumber(number),   role,  std::nullopt, "/home/u/file" + std::to_string(number),
        std::move(trashPath), bytes, state,        std::nullopt};
}

OperationRecord record(Kind kind, Status status, std::vector<OperationItem> items)
{
    return OperationRecord::begin(uuidNumber(0xEE), kind, RemovalMethod::trash, "Example",
                                  std::nullopt, std::nullopt, Date{1'700'000'000}, status,
                                  std::move(items), std::nullopt, {}, false);
}

TEST(OperationRecordTest, statusTable)
{
    const struct {
        Status status;
        const char* raw;
        bool inProgress;
        bool attention;
        const char* title;
    } cases[] = {
        {Status::preparing, "preparing", true, false, "In progress"},
        {Status::committing, "committing", true, false, "In progress"},
        {Status::rollingBack, "rollingBack", true, true, "Undoing"},
        {Status::succeeded, "succeeded", false, false, "Moved to Trash"},
        {Status::failed, "failed", false, false, "Nothing changed"},
        {Status::cancelled, "cancelled", false, false, "Cancelled"},
        {Status::rolledBack, "rolledBack", false, false, "Undone after an error"},
        {Status::partial, "partial", false, true, "Partly completed"},
        {Status::interrupted, "interrupted", false, true, "Interrupted"},
        {Status::restored, "restored", false, false, "Put back"},
    };
    ASSERT_EQ(std::size(cases), caseCount<Status>());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(rawValue(c.status), c.raw);
        EXPECT_EQ(OperationRecord::isInProgress(c.status), c.inProgress);
        EXPECT_EQ(OperationRecord::needsAttention(c.status), c.attention);
        EXPECT_EQ(OperationRecord::title(c.status), c.title);
    }
}

TEST(OperationRecordTest, itemStateTable)
{
    const struct {
        State state;
        const char* raw;
        bool inTrash, moved, atOriginal;
        const char* title;
    } cases[] = {
        {State::pending, "pending", false, false, true, "Waiting"},
        {State::movedToTrash, "movedToTrash", true, true, false, "In Trash"},
        {State::failed, "failed", false, false, true, "Not moved"},
        {State::notAttempted, "notAttempted", false, false, true, "Not moved"},
        {State::rolledBack, "rolledBack", false, true, true, "Put back automatically"},
        {State::rollbackFailed, "rollbackFailed", true, true, false, "Still in Trash"},
        {State::restored, "restored", false, true, true, "Put back"},
        {State::locationUnknown, "locationUnknown", false, true, false, "Location unknown"},
        {State::goneFromTrash, "goneFromTrash", false, true, false, "No longer in Trash"},
        {State::permanentlyDeleted, "permanentlyDeleted", false, true, false,
         "Permanently deleted"},
        {State::partlyDeleted, "partlyDeleted", false, true, false, "Partly deleted"},
    };
    ASSERT_EQ(std::size(cases), caseCount<State>());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(rawValue(c.state), c.raw);
        EXPECT_EQ(OperationItem::isInTrash(c.state), c.inTrash);
        EXPECT_EQ(OperationItem::wasMoved(c.state), c.moved);
        EXPECT_EQ(OperationItem::isAtOriginalPath(c.state), c.atOriginal);
        EXPECT_EQ(OperationItem::title(c.state), c.title);
    }
}

TEST(OperationRecordTest, roleTitles)
{
    OperationItem support = item(1, Role::supportData, State::pending);
    EXPECT_EQ(support.roleTitle(), "Support item");
    support.dataKind = ApplicationDataKind::container;
    EXPECT_EQ(support.roleTitle(), "App Container");
    EXPECT_EQ(item(1, Role::applicationBundle, State::pending).roleTitle(), "Application");
    EXPECT_EQ(item(1, Role::selectedFile, State::pending).roleTitle(), "Selected file");
    EXPECT_EQ(item(1, Role::duplicateCopy, State::pending).roleTitle(), "Duplicate copy");
    EXPECT_EQ(item(1, Role::trashedItem, State::pending).roleTitle(), "Deleted from the Trash");
}

TEST(OperationRecordTest, storageToolKinds)
{
    EXPECT_EQ(toJson(RemovalMethod::permanent), Json("permanent"));
    EXPECT_FALSE(fromJson<RemovalMethod>(Json("Permanent")));
    EXPECT_EQ(title(RemovalMethod::trash), "Move to Trash");
    EXPECT_EQ(title(RemovalMethod::permanent), "Delete Permanently");
    EXPECT_FALSE(isPermanent(RemovalMethod::trash));
    EXPECT_TRUE(isPermanent(RemovalMethod::permanent));

    const auto kinds = allCases<ApplicationDataKind>();
    ASSERT_EQ(kinds.size(), 7u);
    EXPECT_EQ(kinds.front(), ApplicationDataKind::applicationSupport);
    EXPECT_EQ(kinds.back(), ApplicationDataKind::desktopIntegration);
    std::set<ApplicationDataKind> userData;
    std::set<std::string> titles;
    for (ApplicationDataKind kind : kinds) {
        if (containsPotentialUserData(kind)) {
            userData.insert(kind);
        }
        titles.insert(title(kind));
    }
    EXPECT_EQ(userData, (std::set{ApplicationDataKind::applicationSupport,
                                  ApplicationDataKind::container, ApplicationDataKind::webData}));
    EXPECT_EQ(titles.size(), kinds.size());

    // Every failure kind has its own title.
    std::set<std::string> failureTitles;
    for (OperationFailureKind kind : allCases<OperationFailureKind>()) {
        failureTitles.insert(title(kind));
    }
    EXPECT_EQ(failureTitles.size(), caseCount<OperationFailureKind>());
    EXPECT_EQ(caseCount<OperationFailureKind>(), 21u);
    EXPECT_EQ(title(OperationFailureKind::nameConflict), "Name conflict in Trash");
    EXPECT_EQ(title(OperationFailureKind::other), "The system could not move this item");
}

TEST(OperationRecordTest, newRecordIsWrittenWhenRequested)
{
    const OperationRecord fresh = record(Kind::appUninstall, Status::preparing, {});
    EXPECT_EQ(fresh.updatedAt, fresh.requestedAt);
    EXPECT_FALSE(fresh.completedAt);
}

TEST(OperationRecordTest, emptyRecordHasNothingToShowOrPutBack)
{
    const OperationRecord empty = record(Kind::fileRemoval, Status::succeeded, {});
    EXPECT_EQ(empty.movedItemCount(), 0);
    EXPECT_EQ(empty.bytesInTrash(), 0);
    EXPECT_FALSE(empty.primaryItem());
    EXPECT_FALSE(empty.primaryItemWasRemoved());
    EXPECT_FALSE(empty.canPutBack());
}

TEST(OperationRecordTest, putBackNeedsAFinishedRealRecordWithAKnownTrashPlace)
{
    const struct {
        const char* name;
        Status status;
        bool isDemo;
        std::vector<OperationItem> items;
        bool canPutBack;
    } cases[] = {
        {"in Trash with place",
         Status::succeeded,
         false,
         {item(1, Role::selectedFile, State::movedToTrash, 1, "/t/1")},
         true},
        {"demo",
         Status::succeeded,
         true,
         {item(1, Role::selectedFile, State::movedToTrash, 1, "/t/1")},
         false},
        {"in Trash without place",
         Status::succeeded,
         false,
         {item(1, Role::selectedFile, State::movedToTrash)},
         false},
        {"failed put back, with place",
         Status::partial,
         false,
         {item(1, Role::selectedFile, State::rollbackFailed, 1, "/t/1")},
         true},
        {"still running",
         Status::committing,
         false,
         {item(1, Role::selectedFile, State::movedToTrash, 1, "/t/1")},
         false},
        {"rolling back",
         Status::rollingBack,
         false,
         {item(1, Role::selectedFile, State::movedToTrash, 1, "/t/1")},
         false},
        {"gone from Trash, with place",
         Status::succeeded,
         false,
         {item(1, Role::selectedFile, State::goneFromTrash, 1, "/t/1")},
         false},
        {"one of two has a place",
         Status::interrupted,
         false,
         {item(1, Role::selectedFile, State::movedToTrash),
          item(2, Role::selectedFile, State::movedToTrash, 1, "/t/2")},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OperationRecord r = record(Kind::fileRemoval, c.status, c.items);
        r.isDemo = c.isDemo;
        EXPECT_EQ(r.canPutBack(), c.canPutBack);
    }
}

TEST(OperationRecordTest, trashContentsAndPrimaryItem)
{
    const OperationRecord uninstall = record(
        Kind::appUninstall, Status::partial,
        {item(1, Role::supportData, State::movedToTrash, 100), // no Trash place: still counts
         item(2, Role::applicationBundle, State::rollbackFailed, 2'000, "/t/App.app"),
         item(3, Role::supportData, State::failed, 400),
         item(4, Role::supportData, State::permanentlyDeleted, 800),
         item(5, Role::supportData, State::restored, 1'600),
         item(6, Role::applicationBundle, State::pending, 1)});
    EXPECT_EQ(uninstall.itemsInTrash().size(), 2u);
    EXPECT_EQ(uninstall.itemsInTrash()[0].id, uuidNumber(1));
    EXPECT_EQ(uninstall.bytesInTrash(), 2'100);
    EXPECT_EQ(uninstall.permanentlyDeletedItems().size(), 1u);
    EXPECT_EQ(uninstall.movedItemCount(), 4);
    ASSERT_TRUE(uninstall.primaryItem());
    EXPECT_EQ(uninstall.primaryItem()->id, uuidNumber(2));
    EXPECT_TRUE(uninstall.primaryItemWasRemoved());

    const struct {
        State state;
        bool removed;
    } primaryCases[] = {
        {State::movedToTrash, true},       {State::rollbackFailed, true},
        {State::permanentlyDeleted, true}, {State::restored, false},
        {State::goneFromTrash, false},     {State::failed, false},
    };
    for (const auto& c : primaryCases) {
        SCOPED_TRACE(rawValue(c.state));
        EXPECT_EQ(record(Kind::appUninstall, Status::succeeded,
                         {item(1, Role::applicationBundle, c.state)})
                      .primaryItemWasRemoved(),
                  c.removed);
    }

    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    const OperationRecord huge = record(Kind::fileRemoval, Status::succeeded,
                                        {item(1, Role::selectedFile, State::movedToTrash, most),
                                         item(2, Role::selectedFile, State::movedToTrash, most)});
    EXPECT_EQ(huge.bytesInTrash(), most);
}

TEST(OperationRecordTest, statusTitleSaysPermanentOnlyForPermanentSuccess)
{
    OperationRecord r = record(Kind::fileRemoval, Status::succeeded, {});
    r.removalMethod = RemovalMethod::permanent;
    EXPECT_EQ(r.statusTitle(), "Permanently deleted");
    EXPECT_EQ(OperationRecord::title(r.status), "Moved to Trash");
    r.status = Status::partial;
    EXPECT_EQ(r.statusTitle(), "Partly completed");

    for (std::optional<RemovalMethod> method :
         {std::optional{RemovalMethod::trash}, std::optional<RemovalMethod>{}}) {
        r.status = Status::succeeded;
        r.removalMethod = method;
        EXPECT_FALSE(r.isPermanent());
        EXPECT_EQ(r.statusTitle(), "Moved to Trash");
    }
}

TEST(OperationRecordTest, technicalDetailNamesDomainAndCode)
{
    const OperationFailure failure{OperationFailureKind::permissionDenied, "NSCocoaErrorDomain",
                                   513, "You don't have permission.", std::nullopt};
    EXPECT_EQ(failure.technicalDetail(), "NSCocoaErrorDomain · code 513");
}

OperationRecord fullRecord()
{
    OperationItem bundle =
        item(1, Role::applicationBundle, State::movedToTrash, 5'000, "/t/App.app");
    bundle.originalPath = "/Applications/Caf\xE9.app"; // not UTF-8
    bundle.movedIdentity = ItemIdentity{std::numeric_limits<std::int64_t>::max(),
                                        std::numeric_limits<std::uint64_t>::max()};
    bundle.deletionBegun = true;
    OperationItem partly = item(3, Role::supportData, State::partlyDeleted, 700, "/t/Data");
    partly.deletionBegun = true;
    OperationItem support = item(2, Role::supportData, State::failed, 300);
    support.dataKind = ApplicationDataKind::cache;
    support.failure = OperationFailure{OperationFailureKind::appManagementDenied,
                                       std::string(OperationFailure::operationDomain), 7,
                                       "Blocked.", "Allow Korvane, then try again."};
    OperationRecord r = record(Kind::appUninstall, Status::partial, {bundle, support, partly});
    r.bundleIdentifier = "com.example.app";
    r.subjectVersion = "2.1";
    r.updatedAt = Date{1'700'000'050.5};
    r.completedAt = Date{1'700'000'060};
    r.failure = OperationFailure{OperationFailureKind::interrupted, "NSPOSIXErrorDomain", -4,
                                 "Quit.", std::nullopt};
    r.notes = {"Other files may remain."};
    r.isDemo = true;
    return r;
}

TEST(OperationRecordTest, storedDocumentRoundTripsAndOmitsAbsentFields)
{
    EXPECT_EQ(throughJsonText(fullRecord()), fullRecord());

    OperationRecord bare = record(Kind::duplicateRemoval, Status::preparing,
                                  {item(1, Role::duplicateCopy, State::pending)});
    bare.removalMethod.reset();
    const Json json = toJson(bare);
    EXPECT_EQ(keysOf(json),
              (std::vector<std::string>{"id", "isDemo", "items", "kind", "notes", "requestedAt",
                                        "status", "subjectName", "updatedAt"}));
    EXPECT_EQ(keysOf(json["items"][0]),
              (std::vector<std::string>{"allocatedBytes", "id", "originalPath", "role", "state"}));
    EXPECT_EQ(json["id"], "00000000-0000-0000-0000-0000000000EE");
    EXPECT_EQ(throughJsonText(bare), bare);

    EXPECT_EQ(keysOf(toJson(*fullRecord().failure)),
              (std::vector<std::string>{"code", "domain", "kind", "localizedDescription"}));
}

TEST(OperationRecordTest, recordsWrittenBeforeItemIdentitiesWereKeptStillRead)
{
    Json json = toJson(fullRecord());
    EXPECT_EQ(json["items"][0]["movedIdentity"],
              Json::parse(R"({"device": 9223372036854775807, "inode": 18446744073709551615})"));
    EXPECT_EQ(json["items"][0]["deletionBegun"], true);
    json["items"][0].erase("movedIdentity");
    json["items"][0].erase("deletionBegun");
    const auto decoded = fromJson<OperationRecord>(json);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->items[0].movedIdentity, std::nullopt);
    EXPECT_FALSE(decoded->items[0].deletionBegun);
    EXPECT_EQ(decoded->items[0].trashPath, "/t/App.app");
}

TEST(OperationRecordTest, anyBrokenPartMakesTheDocumentUnreadable)
{
    const Json valid = toJson(fullRecord());
    const struct {
        const char* name;
        std::function<void(Json&)> change;
        bool readable;
        const char* at;
    } cases[] = {
        {"extra keys",
         [](Json& j) {
             j["later"] = 1;
             j["items"][0]["later"] = 2;
         },
         true, ""},
        {"item state outside the table", [](Json& j) { j["items"][1]["state"] = "lost"; }, false,
         "items[1].state"},
        {"unknown data kind", [](Json& j) { j["items"][1]["dataKind"] = "caches"; }, false,
         "items[1].dataKind"},
        {"failure without code", [](Json& j) { j["items"][1]["failure"].erase("code"); }, false,
         "items[1].failure.code"},
        {"unknown failure kind", [](Json& j) { j["failure"]["kind"] = "Interrupted"; }, false,
         "failure.kind"},
        {"removal method in another case", [](Json& j) { j["removalMethod"] = "Permanent"; }, false,
         "removalMethod"},
        {"unknown kind", [](Json& j) { j["kind"] = "uninstall"; }, false, "kind"},
        {"no notes", [](Json& j) { j.erase("notes"); }, false, "notes"},
        {"no updatedAt", [](Json& j) { j.erase("updatedAt"); }, false, "updatedAt"},
        {"negative item size", [](Json& j) { j["items"][0]["allocatedBytes"] = -3; }, false,
         "items[0].allocatedBytes"},
        {"item id not a UUID", [](Json& j) { j["items"][0]["id"] = 5; }, false, "items[0].id"},
        {"identity without inode", [](Json& j) { j["items"][0]["movedIdentity"].erase("inode"); },
         false, "items[0].movedIdentity.inode"},
        {"negative inode", [](Json& j) { j["items"][0]["movedIdentity"]["inode"] = -1; }, false,
         "items[0].movedIdentity.inode"},
        {"inode 0", [](Json& j) { j["items"][0]["movedIdentity"]["inode"] = 0; }, false,
         "items[0].movedIdentity.inode"},
        {"device -1", [](Json& j) { j["items"][0]["movedIdentity"]["device"] = -1; }, false,
         "items[0].movedIdentity.device"},
        {"device past 63 bits",
         [](Json& j) { j["items"][0]["movedIdentity"]["device"] = 9223372036854775808ULL; }, false,
         "items[0].movedIdentity.device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json json = valid;
        c.change(json);
        const auto decoded = fromJson<OperationRecord>(json);
        ASSERT_EQ(decoded.has_value(), c.readable);
        if (!decoded) {
            EXPECT_EQ(decoded.error().codingPath, c.at);
        }
    }
}

} // namespace
} // namespace korvane::operation_record_test
