#include "games/GameDiscovery.h"

#include "testing/EnglishTexts.h"
#include "testing/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace korvane::game_discovery_test {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using Place = GameCatalog::Item::Place;

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new testing::EnglishTexts);

std::string manifest(const std::string& appID, const std::string& name, const std::string& folder,
                     const std::string& extra = {})
{
    return "\"AppState\" { \"appid\" \"" + appID + "\" \"name\" \"" + name +
           "\" \"installdir\" \"" + folder + "\" " + extra + " }";
}

// A fixture machine: <dir>/home/ann is the home folder, <dir>/Volumes the
// volumes folder (drive "Games" in it), <dir>/Shared the shared folder.
struct Machine {
    TempDir dir;
    std::string home = (dir / "home/ann").string();
    std::string volumes = (dir / "Volumes").string();

    Machine() { dir.makeFolder("home/ann"); }

    GameDiscoveryRequest request(bool containers = false) const
    {
        return GameDiscoveryRequest{.home = home,
                                    .sharedFolder = (dir / "Shared").string(),
                                    .applicationFolders = {(dir / "Applications").string()},
                                    .includesContainers = containers,
                                    .volumesFolder = volumes,
                                    .otherDriveRoots = std::vector<std::string>{}};
    }
    fs::path write(const std::string& relative, const std::string& text = {}) const
    {
        return dir.writeFile(relative, text);
    }
    fs::path folder(const std::string& relative) const { return dir.makeFolder(relative); }
};

std::vector<std::string> ids(const GameCatalog& catalog)
{
    std::vector<std::string> result;
    for (const auto& item : catalog.items) {
        result.push_back(item.id);
    }
    return result;
}

TEST(GameDiscoveryTest, findsSteamGamesInTheLinuxPlaceWithLibrariesCachesAndOtherDrives)
{
    Machine m;
    const std::string steam = "home/ann/.local/share/Steam/";
    const std::string library = m.dir.path().string() + "/Library2/steamapps";
    m.write(steam + "steamapps/appmanifest_730.acf",
            manifest("730", "Racer 2", "Racer2", "\"StateFlags\" \"6\" \"SizeOnDisk\" \"42\""));
    m.write(steam + "steamapps/appmanifest_228980.acf", manifest("228980", "Redist", "R"));
    m.write(steam + "steamapps/appmanifest_10.acf", manifest("10", "Racer", "Racer"));
    m.write(library + "/appmanifest_10.acf", manifest("10", "Twice", "Twice"));
    m.write(library + "/appmanifest_20.acf", manifest("20", "Elsewhere", "Elsewhere"));
    m.folder("Volumes/Games/SteamLibrary/steamapps");
    m.write("Volumes/Games/SteamLibrary/steamapps/appmanifest_1.acf", "x");
    m.write("Volumes/Games/SteamLibrary/steamapps/appmanifest_2.acf", "x");
    // The default library listed again with a trailing "/.", a library on
    // another drive without its apps listed, and the whole home as a library.
    m.write(steam + "steamapps/libraryfolders.vdf",
            "libraryfolders { 0 { path \"" + m.home + "/.local/share/Steam/.\" } 1 { path \"" +
                library.substr(0, library.size() - 10) + "\" apps { 10 1 20 1 } } 2 { path \"" +
                m.volumes + "/Games/SteamLibrary\" } 3 \"" + m.home + "/..\" }");
    m.folder(steam + "steamapps/downloading");
    m.folder(steam + "steamapps/temp");
    m.folder(steam + "steamapps/shadercache");
    m.folder(steam + "depotcache");

    const GameCatalog catalog = discoverGames(m.request());
    EXPECT_EQ(catalog.launchers, std::set<GameLauncher>{GameLauncher::steam});
    EXPECT_EQ(ids(catalog), (std::vector<std::string>{
                                "steam:20", "steam:10", "steam:730", "steam:unfinished-downloads",
                                "steam:download-cache", "steam:shader-cache"}));
    const auto& racer2 = catalog.items[2];
    EXPECT_EQ(racer2.name, "Racer 2");
    EXPECT_TRUE(racer2.needsUpdate);
    EXPECT_EQ(racer2.launcherBytes, 42);
    EXPECT_EQ(racer2.places,
              std::vector<Place>{Place::home(".local/share/Steam/steamapps/common/Racer2")});
    EXPECT_EQ(catalog.items[0].places,
              std::vector<Place>{Place::outsideHome(library + "/common/Elsewhere")});
    EXPECT_EQ(catalog.items[3].places,
              (std::vector<Place>{Place::home(".local/share/Steam/steamapps/downloading"),
                                  Place::home(".local/share/Steam/steamapps/temp")}));
    EXPECT_EQ(catalog.otherDrives,
              (std::vector<GameCatalog::OtherDrive>{{GameLauncher::steam, "Games", 2}}));
}

TEST(GameDiscoveryTest, manifestsLargerThanTheLimitOrThatAreNotFilesAreNeverRead)
{
    Machine m;
    const std::string apps = "home/ann/Library/Application Support/Steam/steamapps/";
    std::string exact = manifest("1", "Exact", "Exact");
    exact.resize(launcherFileLimit, ' ');
    std::string over = manifest("2", "Over", "Over");
    over.resize(launcherFileLimit + 1, ' ');
    m.write(apps + "appmanifest_1.acf", exact);
    m.write(apps + "appmanifest_2.acf", over);
    fs::create_symlink("/dev/zero", m.dir / (apps + "appmanifest_3.acf"));
    fs::create_symlink(m.dir / (apps + "appmanifest_1.acf"), m.dir / (apps + "appmanifest_4.acf"));
    ASSERT_EQ(::mkfifo((m.dir / (apps + "appmanifest_5.acf")).c_str(), 0600), 0);
    EXPECT_EQ(ids(discoverGames(m.request())), std::vector<std::string>{"steam:1"});

    const std::string latin1 = m.write("latin1.txt", "caf\xE9").string();
    EXPECT_EQ(readLauncherFile(latin1), "caf\xC3\xA9");
}

TEST(GameDiscoveryTest, findsBottlesMinecraftAndHeroicGames)
{
    Machine m;
    m.folder("home/ann/.cxoffice/Office");
    m.folder("home/ann/.cxoffice/.hidden");
    m.write("home/ann/.cxoffice/not-a-bottle");
    m.folder("home/ann/.minecraft/saves");
    const std::string installed = m.dir.path().string() + "/Games";
    m.folder("Games/Legendary");
    m.folder("Games/Gog Game");
    m.folder("Volumes/External/Games/Far");
    m.write("home/ann/.config/heroic/legendaryConfig/legendary/installed.json",
            R"({"b": {"install_path": ")" + installed + R"(/Legendary", "title": 5,
                      "install_size": 123},
                "a": {"install_path": ")" +
                m.volumes + R"(/External/Games/Far"},
                "c": {"install_path": "relative", "title": "Relative"},
                "d": {"install_path": ")" +
                installed + R"(/Legendary", "is_dlc": true},
                "e": {"install_path": "/", "title": "Everything"},
                "f": {"install_path": ")" +
                installed + R"(/Legendary", "install_size": 9223372036854775808}})");
    m.write("home/ann/.config/heroic/gog_store/installed.json",
            R"({"installed": [{"install_path": ")" + installed + R"(/Gog Game"}]})");

    const GameCatalog catalog = discoverGames(m.request());
    EXPECT_EQ(catalog.launchers,
              (std::set<GameLauncher>{GameLauncher::crossOver, GameLauncher::heroic,
                                      GameLauncher::minecraft}));
    EXPECT_EQ(ids(catalog), (std::vector<std::string>{"crossover:Office", "heroic:b", "heroic:f",
                                                      "heroic:gog:" + installed + "/Gog Game",
                                                      "minecraft", "minecraft:saves"}));
    EXPECT_EQ(catalog.items[1].name, "b") << "a title that is not text";
    EXPECT_EQ(catalog.items[1].launcherBytes, 123);
    EXPECT_EQ(catalog.items[2].launcherBytes, std::nullopt) << "a size past 64 bits";
    EXPECT_EQ(catalog.items[3].name, "Gog Game");
    EXPECT_EQ(catalog.items[4].places, std::vector<Place>{Place::home(".minecraft")});
    EXPECT_EQ(catalog.otherDrives,
              (std::vector<GameCatalog::OtherDrive>{{GameLauncher::heroic, "External", 1}}));
}

TEST(GameDiscoveryTest, epicKeepsTheFirstOfEachFolderAndFallsBackToTheSharedFolder)
{
    Machine m;
    m.folder("Games/Racer");
    const std::string racer = m.dir.path().string() + "/Games/Racer";
    const std::string manifests =
        "home/ann/Library/Application Support/Epic/EpicGamesLauncher/Data/Manifests/";
    m.write(manifests + "a.item",
            R"({"DisplayName": "Racer", "InstallLocation": ")" + racer +
                R"(", "InstallSize": 77, "AppName": "R", "MainGameAppName": "R"})");
    m.write(manifests + "b.item",
            R"({"DisplayName": "Racer again", "InstallLocation": ")" + racer + R"("})");
    m.write(manifests + "c.item", R"({"DisplayName": "Addon", "InstallLocation": ")" + racer +
                                      R"(", "AppName": "X", "MainGameAppName": "R"})");
    m.folder("Shared/Epic Games/Launcher");
    m.folder("Shared/Epic Games/Other");

    GameCatalog catalog = discoverGames(m.request());
    EXPECT_EQ(ids(catalog), std::vector<std::string>{"epic:Racer"});
    EXPECT_EQ(catalog.items[0].launcherBytes, 77);

    fs::remove_all(m.dir / manifests);
    m.write(manifests + "d.item",
            R"({"DisplayName": "Half", "InstallLocation": "/x", "bIsIncompleteInstall": true})");
    catalog = discoverGames(m.request());
    EXPECT_EQ(ids(catalog), std::vector<std::string>{"epic:Other"});
    EXPECT_TRUE(catalog.launchers.contains(GameLauncher::epic));
}

// A launcher's negative size reads as no size: stored, it would make the
// snapshot's facts unreadable, and in sums it would hide real bytes.
TEST(GameDiscoveryTest, negativeLauncherSizesReadAsAbsent)
{
    Machine m;
    m.folder("Games/Legendary");
    m.folder("Games/Racer");
    const std::string games = m.dir.path().string() + "/Games";
    m.write("home/ann/.local/share/Steam/steamapps/appmanifest_7.acf",
            manifest("7", "Seven", "Seven", "\"SizeOnDisk\" \"-5\""));
    m.write("home/ann/.config/heroic/legendaryConfig/legendary/installed.json",
            R"({"a": {"install_path": ")" + games + R"(/Legendary", "install_size": -1}})");
    m.write("home/ann/Library/Application Support/Epic/EpicGamesLauncher/Data/Manifests/a.item",
            R"({"DisplayName": "Racer", "InstallLocation": ")" + games +
                R"(/Racer", "InstallSize": -9223372036854775808})");

    const GameCatalog catalog = discoverGames(m.request());
    ASSERT_EQ(ids(catalog), (std::vector<std::string>{"steam:7", "epic:Racer", "heroic:a"}));
    for (const auto& item : catalog.items) {
        SCOPED_TRACE(item.id);
        EXPECT_EQ(item.launcherBytes, std::nullopt);
    }
}

// A NUL ends a path for every system call: "<folder>\u0000<anything>" would
// be checked and measured as <folder>. A launcher's file holding one anywhere
// is refused whole.
TEST(GameDiscoveryTest, launcherFilesWithANulInANameOrPathAreRefused)
{
    Machine m;
    m.folder("Games/Legendary");
    m.folder("Games/Racer");
    const std::string games = m.dir.path().string() + "/Games";
    const std::string heroic = "home/ann/.config/heroic/legendaryConfig/legendary/installed.json";
    const std::string epic =
        "home/ann/Library/Application Support/Epic/EpicGamesLauncher/Data/Manifests/a.item";
    struct Case {
        const char* name;
        std::string heroic;
        std::string epic;
    };
    const Case cases[] = {
        {"in a path", R"({"a": {"install_path": ")" + games + R"(/Legendary\u0000/x"}})",
         R"({"DisplayName": "Racer", "InstallLocation": ")" + games + R"(/Racer\u0000/x"})"},
        {"in a name",
         R"({"a": {"install_path": ")" + games + R"(/Legendary", "title": "A\u0000"}})",
         R"({"DisplayName": "R\u0000", "InstallLocation": ")" + games + R"(/Racer"})"},
        {"in a key", R"({"a\u0000": {"install_path": ")" + games + R"(/Legendary"}})",
         R"({"DisplayName": "Racer", "InstallLocation": ")" + games + R"(/Racer", "\u0000": 1})"},
        {"in another entry",
         R"({"a": {"install_path": ")" + games +
             R"(/Legendary"}, "b": {"install_path": "/\u0000"}})",
         R"({"DisplayName": "Racer", "InstallLocation": ")" + games +
             R"(/Racer", "Other": [["\u0000"]]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.write(heroic, c.heroic);
        m.write(epic, c.epic);
        EXPECT_EQ(ids(discoverGames(m.request())), std::vector<std::string>{});
    }
    // The same files without the NUL are read.
    m.write(heroic, R"({"a": {"install_path": ")" + games + R"(/Legendary"}})");
    m.write(epic, R"({"DisplayName": "Racer", "InstallLocation": ")" + games + R"(/Racer"})");
    EXPECT_EQ(ids(discoverGames(m.request())),
              (std::vector<std::string>{"epic:Racer", "heroic:a"}));
}

TEST(GameDiscoveryTest, gameAppsAreFoundByTheirCategory)
{
    Machine m;
    const auto app = [&](const std::string& name, const std::string& category,
                         const std::string& identifier) {
        m.write("Applications/" + name + "/Contents/Info.plist",
                R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
                R"(<key>LSApplicationCategoryType</key><string>)" +
                    category + "</string>" + identifier + "</dict></plist>");
    };
    app("Chess.app", "public.app-category.games", "");
    app("Puzzle.app", "public.app-category.puzzle-games",
        "<key>CFBundleIdentifier</key><string>com.example.puzzle</string>");
    app("News.app", "public.app-category.games-news", "");
    m.folder("Applications/Bare.app");
    // The same game in the second folder of applications counts once.
    m.write("Home Apps/Chess.app/Contents/Info.plist",
            R"(<plist version="1.0"><dict><key>LSApplicationCategoryType</key>)"
            R"(<string>public.app-category.games</string></dict></plist>)");
    GameDiscoveryRequest request = m.request();
    request.applicationFolders.push_back((m.dir / "Home Apps").string());
    const GameCatalog catalog = discoverGames(request);
    EXPECT_EQ(ids(catalog), (std::vector<std::string>{"app:Chess.app", "app:com.example.puzzle"}));
    EXPECT_EQ(catalog.items[0].name, "Chess");
    EXPECT_EQ(catalog.launchers, std::set<GameLauncher>{GameLauncher::apps});
}

TEST(GameDiscoveryTest, placesInsideTheHomeAreRelativeToIt)
{
    EXPECT_EQ(placeOf("/Users/ab/Games", "/Users/a"), Place::outsideHome("/Users/ab/Games"));
    EXPECT_EQ(placeOf("/Users/a/Games", "/Users/a"), Place::home("Games"));
    EXPECT_EQ(placeOf("/Users/a/./x/../Games/", "/Users/a/"), Place::home("Games"));
}

TEST(GameDiscoveryTest, anEmptyHomeHasNoLaunchers)
{
    const Machine m;
    EXPECT_EQ(discoverGames(m.request()), GameCatalog{});
}

} // namespace
} // namespace korvane::game_discovery_test
