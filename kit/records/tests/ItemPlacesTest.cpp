#include "records/ItemPlaces.h"

#include <gtest/gtest.h>

namespace korvane::item_places_test {
namespace {

FindingItem item(std::string url, std::int64_t bytes,
                 MeasurementStatus status = MeasurementStatus::measured)
{
    return FindingItem::make(std::move(url), std::nullopt, bytes, bytes, std::nullopt, std::nullopt,
                             std::nullopt, status, true, std::nullopt);
}

TEST(ItemPlacesTest, keepsTheHomesItemsByTheirRelativePaths)
{
    const std::vector<FindingItem> items{
        item("/home/ann/.thunderbird/x.default/Mail", 700),
        item("/home/ann/.thunderbird/x.default/ImapMail", 300),
        item("/home/ann/.cache/pip/", 50),         // a trailing "/"
        item("/home/ann/.cache/pip", 25),          // the same place again
        item("/home/anne/other", 10),              // another home beside it
        item("/var/cache/apt/archives/a.deb", 90), // outside the home
        item("/home/ann", 5),                      // the home itself
        item("/home/ann/denied", 0, MeasurementStatus::accessDenied),
        item("/home/ann/empty", 0),
    };
    const ItemPlaces places = ItemPlaces::of(items, "/home/ann/");
    EXPECT_EQ(places.bytes(), (ItemPlaces::Bytes{{".cache/pip", 75},
                                                 {".thunderbird/x.default/ImapMail", 300},
                                                 {".thunderbird/x.default/Mail", 700}}));
    const std::pair<const char*, std::optional<std::int64_t>> inside[] = {
        {".thunderbird", 1000},
        {".thunderbird/x.default", 1000},
        {".thunderbird/x.default/Mail", 700},
        {".thunderbird/x.default/Mail/Inbox", std::nullopt}, // stored whole above it
        {".thunder", 0},                                     // a prefix of a name is not a folder
        {".cache", 75},
        {"Documents", 0},
    };
    for (const auto& [folder, bytes] : inside) {
        EXPECT_EQ(places.bytesIn(folder), bytes) << folder;
    }
    EXPECT_EQ(ItemPlaces::of(items, "/").bytes().at("var/cache/apt/archives/a.deb"), 90);
}

// A recipe with thousands of items keeps a bounded record: the deepest
// paths are cut to their folders, which keeps every folder above exact.
TEST(ItemPlacesTest, manyItemsAreKeptByTheFoldersHoldingThem)
{
    std::vector<FindingItem> items;
    for (int i = 0; i < 3000; ++i) {
        items.push_back(
            item("/h/.cache/thumbnails/" + std::to_string(i % 3) + "/" + std::to_string(i) + ".png",
                 4096));
    }
    items.push_back(item("/h/.cache/fontconfig", 1000));
    const ItemPlaces places = ItemPlaces::of(items, "/h");
    EXPECT_EQ(places.bytes(), (ItemPlaces::Bytes{{".cache/fontconfig", 1000},
                                                 {".cache/thumbnails/0", 1000 * 4096},
                                                 {".cache/thumbnails/1", 1000 * 4096},
                                                 {".cache/thumbnails/2", 1000 * 4096}}));
    EXPECT_EQ(places.bytesIn(".cache"), 3000 * 4096 + 1000);
    EXPECT_EQ(places.bytesIn(".cache/thumbnails/1/5.png"), std::nullopt);

    // More top folders than the limit: kept at one component each.
    items.clear();
    for (std::size_t i = 0; i < ItemPlaces::entryLimit + 1; ++i) {
        items.push_back(item("/h/f" + std::to_string(i) + "/a/b", 1));
    }
    const ItemPlaces wide = ItemPlaces::of(items, "/h");
    EXPECT_EQ(wide.bytes().size(), ItemPlaces::entryLimit + 1);
    EXPECT_EQ(wide.bytes().at("f0"), 1);
}

} // namespace
} // namespace korvane::item_places_test
