// The application sizes offered to the desktop's search: the change check,
// the entries, the item store with its expiry, the provider on a private bus
// and the model's companion.

#include "system/SpotlightAppSizes.h"

#include "PrivateBus.h"
#include "system/AppsChangeCheck.h"
#include "system/Preferences.h"
#include "system/SearchItemStore.h"
#include "system/SearchProvider.h"
#include "testing/EventLoopWait.h"
#include "testing/TempDir.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QElapsedTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace korvane::app::spotlight_app_sizes_test {
namespace {

namespace fs = std::filesystem;

class FakeChangeLog final : public FolderChangeLog {
public:
    std::optional<FolderChangeLogPosition> current{{10, "journal-A"}};
    std::map<std::string, std::optional<std::vector<ChangedFolder>>> changed;

    std::optional<FolderChangeLogPosition> position(const std::string&,
                                                    std::stop_token) const override
    {
        return current;
    }
    std::optional<std::vector<ChangedFolder>> changes(const std::string& folder,
                                                      const FolderChangeLogPosition&) const override
    {
        const auto found = changed.find(folder);
        return found == changed.end() ? std::optional(std::vector<ChangedFolder>{}) : found->second;
    }
};

TEST(AppsChangeCheckTest, rulesInOrder)
{
    const Date now{1'790'000'000};
    const AppsChangeCheck::Mark fresh{5, "journal-A", "build-1", now.addingSeconds(-3600)};
    struct Case {
        const char* name;
        std::optional<AppsChangeCheck::Mark> mark;
        std::function<void(FakeChangeLog&)> change;
        bool changed;
    };
    const auto markWith = [&](auto edit) {
        auto mark = fresh;
        edit(mark);
        return std::optional(mark);
    };
    const std::vector<Case> cases{
        {"no mark", std::nullopt, [](FakeChangeLog&) {}, true},
        {"other build", markWith([](auto& m) { m.osBuild = "build-2"; }), [](FakeChangeLog&) {},
         true},
        {"a day old", markWith([&](auto& m) { m.measuredAt = now.addingSeconds(-86400); }),
         [](FakeChangeLog&) {}, true},
        {"dated in the future", markWith([&](auto& m) { m.measuredAt = now.addingSeconds(5000); }),
         [](FakeChangeLog&) {}, false},
        {"no position", fresh, [](FakeChangeLog& l) { l.current.reset(); }, true},
        {"other journal", fresh, [](FakeChangeLog& l) { l.current->journal = "journal-B"; }, true},
        {"replay failed", fresh,
         [](FakeChangeLog& l) { l.changed["/home/u/Applications"] = std::nullopt; }, true},
        {"a folder changed", fresh,
         [](FakeChangeLog& l) {
             l.changed["/Applications"] =
                 std::vector<ChangedFolder>{{"/Applications/A.app", false}};
         },
         true},
        {"nothing changed", fresh, [](FakeChangeLog&) {}, false},
    };
    for (const auto& c : cases) {
        auto log = std::make_shared<FakeChangeLog>();
        c.change(*log);
        const auto check = AppsChangeCheck::standard(log, "/home/u");
        EXPECT_EQ(check.appsMayHaveChanged(c.mark, "build-1", now), c.changed) << c.name;
    }

    auto log = std::make_shared<FakeChangeLog>();
    const auto check = AppsChangeCheck::standard(log, "/home/u");
    const auto advanced = check.advancedMark(fresh);
    ASSERT_TRUE(advanced);
    EXPECT_EQ(advanced->eventID, 10u);
    EXPECT_EQ(advanced->measuredAt, fresh.measuredAt);
    log->current->journal = "journal-B";
    EXPECT_EQ(check.advancedMark(fresh), std::nullopt);
    EXPECT_EQ(check.freshMark("build-1", now),
              (AppsChangeCheck::Mark{10, "journal-B", "build-1", now}));
}

TEST(AppsChangeCheckTest, theMarkRoundTripsAndOddValuesCountAsNone)
{
    MemoryPreferences preferences;
    const AppsChangeCheck::Mark mark{18446744073709551615ull, "j", "b", Date{1.5e9}};
    AppsChangeCheck::Mark::save(mark, preferences);
    EXPECT_EQ(AppsChangeCheck::Mark::load(preferences), mark);
    preferences.setValue(
        AppsChangeCheck::Mark::key,
        nlohmann::json{{"eventID", -1}, {"journal", "j"}, {"osBuild", "b"}, {"measuredAt", 1}});
    EXPECT_EQ(AppsChangeCheck::Mark::load(preferences), std::nullopt);
    preferences.setValue(AppsChangeCheck::Mark::key, "text");
    EXPECT_EQ(AppsChangeCheck::Mark::load(preferences), std::nullopt);
    AppsChangeCheck::Mark::save(std::nullopt, preferences);
    EXPECT_EQ(preferences.value(AppsChangeCheck::Mark::key), std::nullopt);
}

InstalledApplication application(std::string name, std::string identifier, std::int64_t bundle,
                                 std::vector<ApplicationDataItem> data = {})
{
    InstalledApplication app;
    app.name = std::move(name);
    app.bundleIdentifier = std::move(identifier);
    app.path = "/Applications/" + app.name + ".app";
    app.applicationBytes = bundle;
    app.dataItems = std::move(data);
    return app;
}

TEST(SpotlightAppEntryTest, titlesDescriptionsAndKeywords)
{
    const TextLocale locale{"en_GB", "UTC"};
    const Date checked{1'790'000'000}; // 21 Sep 2026
    ApplicationDataItem cache{ApplicationDataKind::cache, "/c", 0, 2'000'000, 1, false};
    ApplicationDataItem partial{
        ApplicationDataKind::applicationSupport, "/s", 0, 1'000'000, 1, true};

    const auto plain =
        SpotlightAppEntry::make(application("Notes", "", 5'000'000), checked, locale);
    EXPECT_EQ(plain.title, "Notes — uses 5 MB");
    EXPECT_EQ(plain.description, "Uses 5 MB · checked 21 Sept 2026");
    EXPECT_EQ(plain.keywords, std::vector<std::string>{"Notes"});
    EXPECT_EQ(plain.id, "/Applications/Notes.app");

    const auto mixed = SpotlightAppEntry::make(
        application("Editor", "com.example.editor", 5'000'000, {cache, partial}), checked, locale);
    EXPECT_EQ(mixed.title, "Editor — uses at least 8 MB");
    EXPECT_EQ(mixed.description,
              "Uses at least 8 MB · app 5 MB · data and caches 3 MB · checked 21 Sept 2026");
    EXPECT_EQ(mixed.keywords, (std::vector<std::string>{"Editor", "com.example.editor"}));
}

SpotlightAppEntry entry(std::string id, std::string title, double checkedAt,
                        std::vector<std::string> keywords = {})
{
    return SpotlightAppEntry{id, title, "about " + title, keywords, id, Date{checkedAt}};
}

TEST(SearchItemStoreTest, replaceRemoveExpireAndKeepAcrossRestarts)
{
    korvane::testing::TempDir folder;
    const std::string file = (folder / "data/Korvane/search-items.json").string();
    double now = 1'000'000;
    {
        SearchItemStore store(file, [&] { return now; });
        store.replace({entry("/A/Notes.app", "Notes — uses 5 MB", now, {"Notes", "com.ex.notes"}),
                       entry("/A/Mail.app", "Mail — uses 2 GB", now - 20 * 86400, {"Mail"}),
                       entry("/A/Photos.app", "Photos — uses 9 GB", now, {"Photos"})});
        EXPECT_EQ(store.search({"uses"}),
                  (std::vector<std::string>{"/A/Notes.app", "/A/Mail.app", "/A/Photos.app"}));
        // Every term must match, in the title or a keyword, ignoring case.
        EXPECT_EQ(store.search({"NOTES", "com.ex"}), std::vector<std::string>{"/A/Notes.app"});
        EXPECT_TRUE(store.search({"notes", "mail"}).empty());
        EXPECT_EQ(store.refine({"/A/Notes.app", "/A/Mail.app", "/A/Gone.app"}, {"mai"}),
                  std::vector<std::string>{"/A/Mail.app"});
        store.removeItem("/A/Photos.app");
    }
    SearchItemStore reopened(file, [&] { return now; });
    EXPECT_EQ(reopened.search({}), (std::vector<std::string>{"/A/Notes.app", "/A/Mail.app"}));
    // Thirty days after its measurement an item is no longer offered.
    now += 10 * 86400;
    EXPECT_EQ(reopened.search({}), std::vector<std::string>{"/A/Notes.app"});
    EXPECT_EQ(reopened.item("/A/Mail.app"), std::nullopt);
    reopened.removeAll();
    EXPECT_TRUE(SearchItemStore(file, [&] { return now; }).search({}).empty());

    // A damaged file starts empty; names that are not UTF-8 are still stored.
    std::ofstream(file) << "{not json";
    SearchItemStore damaged(file, [&] { return now; });
    EXPECT_TRUE(damaged.search({}).empty());
    damaged.replace({entry("/A/\xff.app", "\xff — uses 1 MB", now)});
    EXPECT_EQ(SearchItemStore(file, [&] { return now; }).search({}).size(), 1u);
}

// Clearing what is already clear writes nothing: a start with the setting off
// makes no file, and leaves an emptied one as it is.
TEST(SearchItemStoreTest, anUnchangedListIsNotWrittenAgain)
{
    korvane::testing::TempDir folder;
    const std::string file = (folder / "Korvane/search-items.json").string();
    SearchItemStore(file, [] { return 1'000'000.0; }).removeAll();
    EXPECT_FALSE(std::filesystem::exists(file));

    SearchItemStore store(file, [] { return 1'000'000.0; });
    store.replace({entry("/A/Notes.app", "Notes — uses 5 MB", 1'000'000)});
    store.removeAll();
    const auto emptied = std::filesystem::last_write_time(file);
    std::filesystem::last_write_time(file, emptied - std::chrono::hours(1));
    SearchItemStore(file, [] { return 1'000'000.0; }).removeAll();
    EXPECT_EQ(std::filesystem::last_write_time(file), emptied - std::chrono::hours(1));
}

TEST(SearchProviderTest, answersTheDesktopsSearchOnTheBus)
{
    testing::PrivateBus bus;
    if (!bus.isRunning()) {
        GTEST_SKIP() << "dbus-daemon could not be started (the dbus package is missing)";
    }
    korvane::testing::TempDir folder;
    SearchItemStore store((folder / "items.json").string(), [] { return 1'000'000.0; });
    store.replace({entry("/A/Notes.app", "Notes — uses 5 MB", 1'000'000, {"Notes"}),
                   entry("/A/Mail.app", "Mail — uses 2 GB", 1'000'000, {"Mail"})});
    std::vector<std::string> activated;
    SearchProvider provider(store, {[&](const std::string& id) { activated.push_back(id); }, {}});
    auto server = bus.connect("korvane");
    ASSERT_TRUE(provider.registerOn(server));
    ASSERT_TRUE(server.registerService(SearchProvider::busName));

    auto shell = bus.connect("shell");
    const auto call = [&](const char* method) {
        return QDBusMessage::createMethodCall(SearchProvider::busName, SearchProvider::objectPath,
                                              "org.gnome.Shell.SearchProvider2", method);
    };
    // The provider lives on this thread: wait for replies without blocking it.
    const auto send = [&](QDBusMessage message) {
        QDBusPendingCall pending = shell.asyncCall(message, korvane::testing::patienceMs);
        korvane::testing::processUntil([&] { return pending.isFinished(); });
        return pending.reply();
    };
    auto initial = call("GetInitialResultSet");
    initial << QStringList{"mail"};
    const QDBusMessage found = send(initial);
    ASSERT_EQ(found.type(), QDBusMessage::ReplyMessage) << found.errorMessage().toStdString();
    EXPECT_EQ(found.arguments().front().toStringList(), QStringList{"/A/Mail.app"});

    auto metas = call("GetResultMetas");
    metas << QStringList{"/A/Notes.app", "/A/Unknown.app"};
    const QDBusMessage described = send(metas);
    ASSERT_EQ(described.type(), QDBusMessage::ReplyMessage);
    QList<QVariantMap> list;
    described.arguments().front().value<QDBusArgument>() >> list;
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.front()["name"].toString(), "Notes — uses 5 MB");
    EXPECT_EQ(list.front()["id"].toString(), "/A/Notes.app");

    for (const char* id : {"/A/Notes.app", "/etc/passwd"}) {
        auto activate = call("ActivateResult");
        activate << QString(id) << QStringList{"notes"} << uint(0);
        send(activate);
    }
    EXPECT_EQ(activated, std::vector<std::string>{"/A/Notes.app"});
}

class RecordingIndex final : public SpotlightAppIndex {
public:
    std::vector<std::string> calls;
    void replace(std::vector<SpotlightAppEntry> entries) override
    {
        calls.push_back("replace " + std::to_string(entries.size()));
    }
    void removeAll() override { calls.push_back("removeAll"); }
    void removeItem(const std::string& id) override { calls.push_back("remove " + id); }
};

TEST(SpotlightAppSizesTest, settingMeasurementsAndUninstalls)
{
    auto index = std::make_shared<RecordingIndex>();
    SpotlightAppSizes sizes(index, false);
    EXPECT_TRUE(sizes.setEnabled(true)); // on, nothing kept: measure
    ApplicationScanResult result{{application("Notes", "n", 1), application("Mail", "m", 2)}, 0};
    sizes.update(result, Date{1});
    EXPECT_FALSE(sizes.setEnabled(false));
    sizes.update(result, Date{2}); // kept, not indexed while off
    EXPECT_FALSE(sizes.setEnabled(true));
    sizes.update({}, Date{3}); // an empty measurement empties the index
    EXPECT_EQ(index->calls,
              (std::vector<std::string>{"replace 2", "removeAll", "replace 2", "replace 0"}));

    index->calls.clear();
    OperationRecord record;
    record.kind = OperationRecord::Kind::appUninstall;
    using State = OperationItem::State;
    using Role = OperationItem::Role;
    for (const auto& [role, state, path] : std::vector<std::tuple<Role, State, std::string>>{
             {Role::applicationBundle, State::movedToTrash, "~/Applications/A.app"},
             {Role::applicationBundle, State::failed, "/Applications/B.app"},
             {Role::applicationBundle, State::notAttempted, "/Applications/C.app"},
             {Role::applicationBundle, State::permanentlyDeleted, "/Applications/D.app"},
             {Role::applicationBundle, State::rollbackFailed, "/Applications/E.app"},
             {Role::supportData, State::movedToTrash, "~/Library/F"}}) {
        OperationItem item;
        item.role = role;
        item.state = state;
        item.originalPath = path;
        record.items.push_back(item);
    }
    const auto resolve = [](const std::string& path) {
        return path.starts_with("~/") ? "/home/u" + path.substr(1) : path;
    };
    sizes.removeUninstalled(record, resolve);
    EXPECT_EQ(index->calls, (std::vector<std::string>{"remove /home/u/Applications/A.app",
                                                      "remove /Applications/D.app",
                                                      "remove /Applications/E.app"}));
    index->calls.clear();
    record.kind = OperationRecord::Kind::fileRemoval;
    sizes.removeUninstalled(record, resolve);
    EXPECT_TRUE(index->calls.empty());

    SpotlightAppSizes demo(index, true);
    EXPECT_FALSE(demo.setEnabled(true));
    demo.update(result, Date{1});
    EXPECT_FALSE(demo.setEnabled(false));
    EXPECT_TRUE(index->calls.empty());
}

} // namespace
} // namespace korvane::app::spotlight_app_sizes_test
