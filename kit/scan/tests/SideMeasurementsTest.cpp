#include "ScanTesting.h"
#include "scan/FileSystemScanner.h"
#include "scan/NoGameCatalog.h"
#include "testing/ChildProcess.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace korvane::side_measurements_test {
namespace {

namespace fs = std::filesystem;
using testing::ScanFixture;
using Trash = FileSystemScanner::TrashMeasurement;

const Date trashChanged = Date::fromSecondsSince1970(1'700'000'000);

// The fixture's home Trash holding one file, its three folders last changed
// at trashChanged.
struct TrashFixture : ScanFixture {
    std::string trash = homePath(".local/share/Trash");

    TrashFixture()
    {
        writeHomeFile(".local/share/Trash/files/old.txt", 20'000);
        writeHomeFile(".local/share/Trash/info/old.txt.trashinfo", 100);
        for (const char* folder : {"/files", "/info", ""}) {
            testing::setTimes(trash + folder, trashChanged);
        }
    }

    ScanRequest request(std::optional<ScanRequest::PreviousTrash> previous,
                        std::set<AccessTier> tiers = {AccessTier::standard,
                                                      AccessTier::fullDiskAccess}) const
    {
        ScanRequest request;
        request.enabledTiers = std::move(tiers);
        request.previousTrash = previous;
        return request;
    }
};

TEST(SideMeasurementsTest, theTrashFigureIsReusedOnlyWhileTheTrashIsUnchanged)
{
    TrashFixture fixture;
    const std::int64_t measured = testing::allocatedBytes(fixture.trash);
    const Date after = trashChanged.addingSeconds(3600);

    struct Case {
        std::string name;
        std::optional<ScanRequest::PreviousTrash> previous;
        std::set<AccessTier> tiers;
        std::optional<Trash> expected;
    };
    const std::set<AccessTier> all{AccessTier::standard, AccessTier::fullDiskAccess};
    const std::vector<Case> cases{
        {"no Full Disk Access, even with a figure",
         {{1'000'000, after, false}},
         {AccessTier::standard},
         std::nullopt},
        {"measured after the last change: reused",
         {{1'000'000, after, false}},
         all,
         Trash{1'000'000, false}},
        {"measured at the moment of the change",
         {{1'000'000, trashChanged, false}},
         all,
         Trash{measured, false}},
        {"measured before the change",
         {{1'000'000, trashChanged.addingSeconds(-1), false}},
         all,
         Trash{measured, false}},
        {"a partial figure is not reused", {{1'000'000, after, true}}, all, Trash{measured, false}},
        {"no earlier figure", std::nullopt, all, Trash{measured, false}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(fixture.scanner().measureTrash(fixture.request(test.previous, test.tiers)),
                  test.expected);
    }

    // Trashing an item changes files/ and info/, not the Trash folder itself.
    fixture.writeHomeFile(".local/share/Trash/files/new.txt", 50'000);
    testing::setTimes(fixture.trash + "/files", trashChanged.addingSeconds(7200));
    testing::setTimes(fixture.trash, trashChanged);
    EXPECT_EQ(fixture.scanner().measureTrash(fixture.request({{1'000'000, after, false}})),
              (Trash{testing::allocatedBytes(fixture.trash), false}));
}

TEST(SideMeasurementsTest, anEmptyMissingOrCancelledTrash)
{
    ScanFixture fixture;
    ScanRequest request;
    request.enabledTiers = {AccessTier::fullDiskAccess};
    EXPECT_EQ(fixture.scanner().measureTrash(request), (Trash{0, false})) << "never made: empty";

    fixture.dir.makeFolder("home/.local/share/Trash/files");
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(fixture.scanner().measureTrash(request, stop.get_token()), std::nullopt);
}

// As an ordinary user, where permissions bind:
//   partial/Trash/files/secret/   mode 0: the walk leaves it unread
//   unsized/Trash/                mode 0111: its items can be counted through
//                                 files/, but the folder cannot be walked
TEST(SideMeasurementsTest, aTrashReadInPartOrNotSizedAtAll)
{
    TrashFixture partial;
    partial.writeHomeFile(".local/share/Trash/files/secret/file", 5000);
    TrashFixture unsized;
    for (const ScanFixture* fixture :
         {static_cast<ScanFixture*>(&partial), static_cast<ScanFixture*>(&unsized)}) {
        ::chmod(fixture->dir.path().c_str(), 0755);
        for (const auto& entry : fs::recursive_directory_iterator(fixture->dir.path())) {
            ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
        }
    }
    ::chmod((partial.trash + "/files/secret").c_str(), 0);
    ::chmod(unsized.trash.c_str(), 0111);

    const auto results = testing::runWithoutPrivileges([&] {
        const auto text = [](const std::optional<Trash>& trash) {
            return trash ? std::to_string(trash->bytes > 0) +
                               (trash->isPartial ? " partial" : " complete")
                         : std::string("none");
        };
        return text(partial.scanner().measureTrash(partial.request(std::nullopt))) + "\n" +
               text(unsized.scanner().measureTrash(unsized.request(std::nullopt)));
    });
    ASSERT_TRUE(results.has_value()) << "could not run as an unprivileged user";
    EXPECT_EQ(*results, "1 partial\nnone");
}

TEST(SideMeasurementsTest, withoutACatalogueTheGamesOfTheLastScanCouldNotBeChecked)
{
    GameMeasuring::Request request;
    EXPECT_EQ(NoGameCatalog().measure(request), GameFacts{});

    GameCatalog::Item item;
    item.id = "steam:1";
    item.name = "A Game";
    item.places = {GameCatalog::Item::Place::home("Games/A")};
    GameFacts previous;
    previous.entries = {{item, 4'000'000'000, false}};
    previous.launchers = {GameLauncher::steam};
    previous.changeLogEventID = 9;
    previous.changeLogJournal = "journal";
    request.previous = previous;

    const GameFacts facts = NoGameCatalog().measure(request);
    ASSERT_EQ(facts.entries.size(), 1u);
    EXPECT_EQ(facts.entries[0].item, item);
    EXPECT_FALSE(facts.entries[0].bytes.has_value());
    EXPECT_TRUE(facts.entries[0].couldntCheck);
    EXPECT_EQ(facts.launchers, previous.launchers);
    EXPECT_FALSE(facts.changeLogEventID.has_value());
    EXPECT_FALSE(facts.changeLogJournal.has_value());
}

} // namespace
} // namespace korvane::side_measurements_test
