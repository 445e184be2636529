// The folders a scan names apart from the system places: the Trash folders
// and the games' folders outside the home. Each comes off the place that
// holds it (the system's /opt, the rest of the volume), the games' on the
// data volume are measured into a figure of their own, one on another disk
// or gone is left out, and one that cannot be read is named with its size
// unknown, never 0.
//
//   root/opt/app/bin                                   the system
//   root/opt/games/Lib/steamapps/common/G/g            a game inside /opt
//   root/srv/site                                      the rest of the volume
//   root/srv/lib/steamapps/common/H/h                  a game in the rest
//   root/.Trash-0/files/v                              the volume's Trash
//   root/mnt/disk/lib/steamapps/common/I/i             a game on another disk

#include "system/SystemDataPlaces.h"
#include "testing/ChildProcess.h"
#include "testing/DiskUsage.h"
#include "testing/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace korvane::system_data_places_named_apart_test {
namespace {

namespace fs = std::filesystem;
using korvane::testing::allocateFile;
using korvane::testing::duFilesBytes;
constexpr std::int64_t MB = 1'000'000;

class SystemDataPlacesNamedApartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& [path, bytes] :
             std::vector<std::pair<std::string, std::int64_t>>{{"opt/app/bin", 6 * MB},
                                                               {opt + "/g", 5 * MB},
                                                               {"srv/site", 2 * MB},
                                                               {srv + "/h", 3 * MB},
                                                               {".Trash-0/files/v", 1 * MB},
                                                               {other + "/i", 4 * MB}}) {
            ASSERT_TRUE(allocateFile(root / path, bytes)) << path;
        }
        fs::create_directories(home);
        // Reachable by the ordinary account the second case runs as.
        fs::permissions(dir.path(),
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }

    SystemDataPlaces places() const
    {
        SystemDataPlaces places;
        places.root.system = root.string();
        places.root.home = home.string();
        places.root.user = ::getuid();
        places.root.kernelRelease = "6.1.0-18-amd64";
        places.onVolume = [this](const std::string& path) {
            return !path.starts_with((root / "mnt").string());
        };
        return places;
    }

    SystemDataPlaces::NamedApart apart() const
    {
        return {{(root / ".Trash-0").string()},
                {(root / opt).string(), (root / srv).string(), (root / other).string(),
                 (root / "srv/lib/steamapps/common/Gone").string()}};
    }

    testing::TempDir dir;
    fs::path root = dir.path() / "root";
    fs::path home = dir.path() / "home";
    std::string opt = "opt/games/Lib/steamapps/common/G";
    std::string srv = "srv/lib/steamapps/common/H";
    std::string other = "mnt/disk/lib/steamapps/common/I";
    Date now = Date::fromSecondsSince1970(static_cast<double>(::time(nullptr)));
};

TEST_F(SystemDataPlacesNamedApartTest, eachFolderComesOffItsPlaceAndTheGamesHaveTheirOwnFigure)
{
    const SystemDataPlaces::Result result = places().measure({}, apart(), now);
    const std::int64_t games = duFilesBytes(root / opt) + duFilesBytes(root / srv);
    ASSERT_TRUE(result.gameFolders);
    EXPECT_EQ(result.gameFolders->bytes, games) << "the other disk's game and the gone one aside";
    EXPECT_FALSE(result.gameFolders->isPartial);
    EXPECT_EQ(result.places.at("system.opt").bytes,
              duFilesBytes(root / "opt") - duFilesBytes(root / opt));
    const SystemPlaceFigure& rest = result.places.at("elsewhere.folders");
    ASSERT_TRUE(rest.folders);
    EXPECT_EQ(rest.folders->at("/srv"), duFilesBytes(root / "srv") - duFilesBytes(root / srv));
    EXPECT_FALSE(rest.folders->contains("/.Trash-0")) << "the volume's Trash is the Trash's";

    // Listed twice (by the scan and as counted elsewhere), a Trash comes off
    // once; without anything named apart, nothing is set apart.
    SystemDataPlaces twice = places();
    twice.countedElsewhere = {(root / ".Trash-0").string()};
    EXPECT_EQ(twice.measure({}, apart(), now).places, result.places);
    EXPECT_FALSE(places().measure({}, now).gameFolders);
}

TEST_F(SystemDataPlacesNamedApartTest, aGameFolderThatCannotBeReadIsUnknownNeverZero)
{
    fs::permissions(root / srv, fs::perms::owner_all);
    fs::permissions(root / "opt/games", fs::perms::owner_all);
    const auto seen = testing::runWithoutPrivileges([&] {
        SystemDataPlaces measured = places();
        measured.root.user = testing::unprivilegedUserID;
        const auto figure = measured.measure({}, apart(), now).gameFolders;
        if (!figure) {
            return std::string("none");
        }
        return (figure->bytes ? std::to_string(*figure->bytes) : std::string("unknown")) + " " +
               (figure->problem ? std::string(rawValue(*figure->problem)) : "-");
    });
    EXPECT_EQ(seen, "unknown unreadable");
}

// The places under ~/.local/share that other figures name, in a home
// reached through a link, with the Trash named by its real path (as the
// desktop's Trash is found) and a recipe's item named through the link:
//
//   home -> real-home                         the link the home is named by
//   real-home/.local/share/app/data           application data: the rest
//              .../Trash/files/t              the Trash (counted elsewhere)
//              .../gnome-boxes/images/d.qcow2 a place of its own
//              .../baloo/index                the search index
//              .../flatpak/app/x              the user's Flatpak apps
//              .../containers/storage/f       Podman's, a recipe's item
//              .../Steam/steamapps/shadercache/570/c   a recipe's item, named
//                                             by its real path
// Each comes off ~/.local/share once, by where it really lies; the rest is
// the application data's only.
TEST(SystemDataPlacesNestedTest, aPlaceInsideAnotherComesOffItOnceWhereverItsNameLeads)
{
    const testing::TempDir dir;
    const fs::path real = dir.path() / "real-home";
    const fs::path link = dir.path() / "home";
    const fs::path share = real / ".local/share";
    for (const auto& [path, bytes] : std::vector<std::pair<std::string, std::int64_t>>{
             {"app/data", 2 * MB},
             {"Trash/files/t", 4 * MB},
             {"gnome-boxes/images/d.qcow2", 7 * MB},
             {"baloo/index", 3 * MB},
             {"flatpak/app/x", 5 * MB},
             {"containers/storage/f", 4 * MB},
             {"Steam/steamapps/shadercache/570/c", 2 * MB}}) {
        ASSERT_TRUE(allocateFile(share / path, bytes)) << path;
    }
    fs::create_directory_symlink(real, link);

    SystemDataPlaces places;
    places.root.system = (dir.path() / "root").string();
    places.root.home = link.string();
    places.root.user = ::getuid();
    places.countedElsewhere = {(share / "Trash").string()};
    const std::vector<SystemDataPlaces::RecipeItem> items{
        {(link / ".local/share/containers/storage").string(),
         duFilesBytes(share / "containers/storage")},
        {(share / "Steam/steamapps/shadercache/570").string(),
         duFilesBytes(share / "Steam/steamapps/shadercache/570")}};
    const auto result = places.measure(items, Date::fromSecondsSince1970(0)).places;
    const auto bytes = [&](const char* id) {
        const auto found = result.find(id);
        return found == result.end() ? -1 : found->second.bytes.value_or(-1);
    };
    EXPECT_EQ(bytes("appData.share"), duFilesBytes(share / "app") + duFilesBytes(share / "Steam") -
                                          duFilesBytes(share / "Steam/steamapps/shadercache"));
    EXPECT_EQ(bytes("containers.boxes"), duFilesBytes(share / "gnome-boxes/images"));
    EXPECT_EQ(bytes("searchIndex.baloo"), duFilesBytes(share / "baloo"));
    EXPECT_EQ(bytes("applications.flatpakUser"), duFilesBytes(share / "flatpak"));
    EXPECT_EQ(bytes("containers.podmanUser"), 0) << "its storage is the recipe's";
}

// A place on a mount of its own inside another place (a file system mounted
// on ~/.local/share/containers) lies in no walk of the place around it: it
// is not taken off that place, whose walk never counted it.
TEST(SystemDataPlacesNestedTest, aPlaceOnAMountOfItsOwnIsNotTakenOffThePlaceAroundIt)
{
    const testing::TempDir dir;
    const fs::path home = dir.path() / "home";
    const fs::path share = home / ".local/share";
    ASSERT_TRUE(allocateFile(share / "app/data", 2 * MB));
    fs::create_directories(share / "containers");
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return std::system(("mount -t tmpfs -o size=16m korvane-containers '" +
                                (share / "containers").string() + "'")
                                   .c_str()) == 0;
        },
        [&] {
            if (!allocateFile(share / "containers/storage/f", 4 * MB)) {
                return std::string("could not fill the mount");
            }
            SystemDataPlaces places;
            places.root.system = (dir.path() / "root").string();
            places.root.home = home.string();
            places.root.user = ::getuid();
            const auto result = places.measure({}, Date::fromSecondsSince1970(0)).places;
            return std::to_string(result.at("appData.share").bytes.value_or(-1)) + " " +
                   std::to_string(result.at("containers.podmanUser").bytes.value_or(-1)) + " " +
                   std::to_string(duFilesBytes(share / "containers"));
        });
    ASSERT_TRUE(seen) << "no private mount namespace here";
    std::istringstream figures(*seen);
    std::int64_t measuredShare = -1;
    std::int64_t podman = -1;
    std::int64_t onTheMount = -1;
    figures >> measuredShare >> podman >> onTheMount;
    EXPECT_EQ(measuredShare, duFilesBytes(share / "app")) << *seen;
    EXPECT_GE(onTheMount, 4 * MB) << *seen;
    EXPECT_EQ(podman, onTheMount) << *seen;
}

} // namespace
} // namespace korvane::system_data_places_named_apart_test
