// A Linux desktop home scanned with the bundled recipes: what its tools,
// package managers and daemons keep is named by its own recipe, and nothing a
// package manager or a daemon owns, nor a download still being written, is
// offered for the Trash.

#include "FixtureHome.h"

#include "cleanup/PlanItem.h"
#include "support/Clock.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane::linux_desktop_home_test {
namespace {

namespace fs = std::filesystem;
using testing::FixtureHome;

// True for the folder itself and for what lies under it. The slash added before the prefix check
// keeps out a neighbour that merely begins the same: "/h/.cache/tracker3-old" starts with
// "/h/.cache/tracker3" but not with "/h/.cache/tracker3/". The paths are compared as text, so a
// folder given with a trailing slash would match nothing below it.
bool isAtOrBelow(const std::string& path, const std::string& folder)
{
    return path == folder || path.starts_with(folder + "/");
}

// Every Trash target the plan offers, with whether its item is selected.
struct Offer {
    std::string ruleID;
    std::string url;
    // Taken from the plan item, not from the target, so the targets of one item all carry the same
    // value.
    bool selected = false;
};

// Flattens the plan into one entry per target, in plan order. Items of another kind than automatic
// are left out, so a place that a guided recipe names does not count as offered for the Trash.
std::vector<Offer> trashOffers(const CleanupPlan& plan)
{
    std::vector<Offer> offers;
    for (const PlanItem& item : plan.items) {
        if (item.kind != PlanItem::Kind::automatic) {
            continue;
        }
        for (const FindingItem& target : item.action.targets) {
            offers.push_back({item.action.rule.id, target.url, item.isSelectedByDefault});
        }
    }
    return offers;
}

// Writes the quoted key and value text of a Steam app manifest. The app's number goes in three
// times, so 570 gives the appid "570", the name "Game 570" and the folder "Game570". The flags are
// a bit mask in decimal text: 1026 is 1024 + 2, and 1542 is 1024 + 512 + 4 + 2.
std::string steamManifest(const std::string& appID, const std::string& stateFlags)
{
    return "\"AppState\"\n{\n\t\"appid\"\t\t\"" + appID + "\"\n\t\"name\"\t\t\"Game " + appID +
           "\"\n\t\"installdir\"\t\t\"Game" + appID + "\"\n\t\"StateFlags\"\t\t\"" + stateFlags +
           "\"\n}\n";
}

// The fixture home:
//
//   .cache/tracker3/files/meta.db                 the desktop's search index
//   .cache/pypoetry/virtualenvs/app-py3.11/...    Poetry's environments
//   .cache/pypoetry/cache/repositories/pypi/a     Poetry's download cache
//   .cache/fontconfig/f                           an application cache
//   .local/share/Steam/steamapps/
//     appmanifest_275850.acf (update running), downloading/275850/chunk
//     appmanifest_570.acf (update paused),     downloading/570/chunk
TEST(LinuxDesktopHomeTest, indexesEnvironmentsAndDownloadsInProgressAreNeverOfferedForTheTrash)
{
    FixtureHome fixture;
    const std::string& home = fixture.home();
    fixture.write(".cache/tracker3/files/meta.db", std::string(50'000, 'i'));
    // The environments and the download cache share the parent .cache/pypoetry, so a recipe that
    // took the parent whole would take the environments with it.
    fixture.write(".cache/pypoetry/virtualenvs/app-Xy12-py3.11/lib/python3.11/site-packages/x.py",
                  std::string(30'000, 'v'));
    fixture.write(".cache/pypoetry/virtualenvs/app-Xy12-py3.11/pyvenv.cfg", "home = /usr/bin\n");
    fixture.write(".cache/pypoetry/cache/repositories/pypi/a", std::string(5'000, 'p'));
    fixture.write(".cache/fontconfig/f", std::string(2'000, 'f'));
    const std::string steamapps = ".local/share/Steam/steamapps";
    // The two downloads have the same layout and differ, apart from number and size, in the flags
    // of their manifests. One must stay out of the offers and the other must be in them, so the
    // outcome has to depend on what the manifest says and not on the folder alone.
    fixture.write(steamapps + "/appmanifest_275850.acf", steamManifest("275850", "1026"));
    fixture.write(steamapps + "/downloading/275850/chunk", std::string(20'000, 's'));
    fixture.write(steamapps + "/appmanifest_570.acf", steamManifest("570", "1542"));
    fixture.write(steamapps + "/downloading/570/chunk", std::string(10'000, 'd'));

    const auto planned = fixture.scanAndPlan();
    const std::vector<Offer> offers = trashOffers(planned.plan);

    const std::vector<std::string> neverOffered{
        home + "/.cache/tracker3",
        home + "/.cache/pypoetry/virtualenvs",
        home + "/" + steamapps + "/downloading/275850",
    };
    // Each offer is held against each place in both directions. An offer of .cache/pypoetry is not
    // at or below .cache/pypoetry/virtualenvs and passes the first check, but the environments are
    // below it, so the second one fails.
    for (const Offer& offer : offers) {
        for (const std::string& place : neverOffered) {
            EXPECT_FALSE(isAtOrBelow(offer.url, place)) << offer.ruleID << " offers " << offer.url;
            // Nor a folder that holds it.
            EXPECT_FALSE(isAtOrBelow(place, offer.url)) << offer.ruleID << " offers " << offer.url;
        }
    }

    // An index and an environment are not application caches.
    for (const StorageFinding& finding : planned.findings) {
        // This looks at the findings and not at the offers, so a wrong claim by the application
        // caches shows even where the plan would not act on it. Findings of other recipes are
        // passed over, as they may name the index.
        if (finding.rule.id != "apps.caches") {
            continue;
        }
        for (const FindingItem& item : finding.items) {
            EXPECT_NE(item.url, home + "/.cache/tracker3");
        }
    }

    // What is no one's to keep is still offered and chosen.
    const auto offered = [&](const std::string& url) {
        // Gives the first offer with exactly this path, or the end iterator when there is none.
        // Each result is therefore asserted against the end before it is dereferenced, and the
        // offers must outlive the iterators.
        return std::ranges::find_if(offers, [&](const Offer& offer) { return offer.url == url; });
    };
    const auto fontconfig = offered(home + "/.cache/fontconfig");
    ASSERT_NE(fontconfig, offers.end());
    EXPECT_TRUE(fontconfig->selected);
    const auto paused = offered(home + "/" + steamapps + "/downloading/570");
    ASSERT_NE(paused, offers.end());
    EXPECT_EQ(paused->ruleID, "steam.unfinished-downloads");
}

// A Flatpak deployment: <folder>/active -> <commit>, the metadata in it.
void deploy(const FixtureHome& fixture, bool system, const std::string& folder,
            const std::string& metadata, const std::string& payload)
{
    // The folder starts with the kind of deployment, as in "runtime/org.gnome.Platform/x86_64/43",
    // and the same layout is used below the system's and the user's installation.
    const std::string base = (system ? "var/lib/flatpak/" : ".local/share/flatpak/") + folder;
    const auto write = [&](const std::string& relative, const std::string& bytes) {
        system ? fixture.writeSystem(relative, bytes) : fixture.write(relative, bytes);
    };
    write(base + "/0a1b2c/metadata", metadata);
    write(base + "/0a1b2c/files/data", payload);
    const std::string root = system ? fixture.systemRoot() : fixture.home();
    // The link's target is relative and so is resolved from the folder that holds the link: active
    // leads to 0a1b2c beside it, wherever the fixture lies. The files are written first because
    // the link can only be made in a folder that exists.
    fs::create_directory_symlink("0a1b2c", root + "/" + base + "/active");
}

// Every place Linux tools keep data that a recipe names, with the items each
// recipe must find and the size du gives for them. The Flatpak and Snap
// fixtures (under the fixture's system root, and Flatpak in the home):
//
//   app org.gimp.GIMP (runtime org.gnome.Platform/x86_64/45)
//   runtime org.gnome.Platform/x86_64/45        used: GIMP's runtime
//           [Extension org.freedesktop.Platform.GL]
//   runtime org.freedesktop.Platform.GL.default/x86_64/23.08
//                                               used: an extension point of 45
//   runtime org.gnome.Platform.Locale/x86_64/45 used: [ExtensionOf] 45
//   runtime org.gnome.Platform/x86_64/43        unused
//   runtime org.gnome.Platform.Locale/x86_64/43 unused: extends 43 only
//   ~/.local/share/flatpak runtime org.kde.Platform/x86_64/5.15   unused
//   snap firefox, current 4793: firefox_4650.snap disabled
//   snap core22, current 1000
TEST(LinuxDesktopHomeTest, theirToolsPlacesAreNamedByTheirRecipesWithTheSizeDuGives)
{
    FixtureHome fixture;
    const std::string& home = fixture.home();
    const std::string system = fixture.systemRoot();

    // Runtimes 45 and 43 get this same text, so nothing in their own metadata tells the used one
    // from the unused one. The difference comes from the application, which names 45.
    const std::string platform45 = "[Runtime]\nname=org.gnome.Platform\n\n"
                                   "[Extension org.freedesktop.Platform.GL]\nversions=23.08\n";
    // The runtime line is the only reference from an application to a platform in this fixture.
    // Without it, 45 would have no user, and neither would the GL and Locale runtimes that are
    // used only through it.
    fixture.writeSystem("var/lib/flatpak/app/org.gimp.GIMP/x86_64/stable/0a1b2c/metadata",
                        "[Application]\nname=org.gimp.GIMP\nruntime=org.gnome.Platform/x86_64/45\n");
    fs::create_directory_symlink(
        "0a1b2c", system + "/var/lib/flatpak/app/org.gimp.GIMP/x86_64/stable/active");
    // An application has one more link than a runtime: current leads to x86_64/stable, and active
    // in there leads to 0a1b2c. The metadata can thus be reached as
    // org.gimp.GIMP/current/active/metadata.
    fs::create_directory_symlink("x86_64/stable",
                                 system + "/var/lib/flatpak/app/org.gimp.GIMP/current");
    deploy(fixture, true, "runtime/org.gnome.Platform/x86_64/45", platform45,
           std::string(31'000, '5'));
    deploy(fixture, true, "runtime/org.freedesktop.Platform.GL.default/x86_64/23.08",
           "[Runtime]\nname=org.freedesktop.Platform.GL.default\n", std::string(9'000, 'g'));
    deploy(fixture, true, "runtime/org.gnome.Platform.Locale/x86_64/45",
           "[Runtime]\nname=org.gnome.Platform.Locale\n\n"
           "[ExtensionOf]\nref=runtime/org.gnome.Platform/x86_64/45\n",
           std::string(3'000, 'l'));
    deploy(fixture, true, "runtime/org.gnome.Platform/x86_64/43", platform45,
           std::string(27'000, '3'));
    // Differs from the Locale runtime above in the version its ref names. Extending a runtime
    // keeps an extension in use only if that runtime is itself in use, so this one must be found
    // together with 43.
    deploy(fixture, true, "runtime/org.gnome.Platform.Locale/x86_64/43",
           "[Runtime]\nname=org.gnome.Platform.Locale\n\n"
           "[ExtensionOf]\nref=runtime/org.gnome.Platform/x86_64/43\n",
           std::string(2'000, 'L'));
    deploy(fixture, false, "runtime/org.kde.Platform/x86_64/5.15",
           "[Runtime]\nname=org.kde.Platform\n", std::string(17'000, 'k'));

    fixture.writeSystem("var/lib/snapd/snaps/firefox_4793.snap", std::string(41'000, 'f'));
    fixture.writeSystem("var/lib/snapd/snaps/firefox_4650.snap", std::string(39'000, 'o'));
    fixture.writeSystem("var/lib/snapd/snaps/core22_1000.snap", std::string(12'000, 'c'));
    fixture.writeSystem("snap/firefox/4793/meta/snap.yaml", "name: firefox\nversion: 128.0\n");
    fixture.writeSystem("snap/core22/1000/meta/snap.yaml", "name: core22\ntype: base\n");
    // The link's target is the revision in use. 4793 matches firefox_4793.snap, which leaves
    // firefox_4650.snap as the disabled one; core22 has a single revision, its current one, and
    // must not be found.
    fs::create_directory_symlink("4793", system + "/snap/firefox/current");
    fs::create_directory_symlink("1000", system + "/snap/core22/current");

    fixture.writeSystem("var/lib/docker/overlay2/l1/diff/bin", std::string(15'000, 'd'));
    fixture.writeSystem("var/lib/libvirt/images/debian12.qcow2", std::string(21'000, 'q'));
    fixture.write(".local/share/docker/overlay2/l2/diff/bin", std::string(14'000, 'D'));
    fixture.write(".local/share/containers/storage/overlay/a/diff/x", std::string(13'000, 'p'));
    fixture.write(".local/share/gnome-boxes/images/fedora39", std::string(22'000, 'b'));
    fixture.write(".ollama/models/blobs/sha256-1", std::string(25'000, 'o'));
    fixture.write(".ollama/models/manifests/registry.ollama.ai/library/llama3.2/latest", "{}");
    // A key beside the models. The recipe's place is expected to be .ollama/models and not
    // .ollama, so a finding that reached up to the key would fail the comparison of paths.
    fixture.write(".ollama/id_ed25519", "key");
    fixture.write(".lmstudio/models/org/model/model-Q4.gguf", std::string(24'000, 'm'));
    fixture.write(".config/google-chrome/OptGuideOnDeviceModel/2024.9/weights.bin",
                  std::string(23'000, 'w'));
    fixture.write(".thunderbird/x1y2.default-release/ImapMail/imap.example.com/INBOX",
                  std::string(11'000, 't'));
    fixture.write(".thunderbird/x1y2.default-release/Mail/Local Folders/Archive",
                  std::string(6'000, 'a'));
    // The profile's settings lie beside the two mail folders. They are expected as two separate
    // items, so that the profile itself, with this file in it, is not what the recipe names.
    fixture.write(".thunderbird/x1y2.default-release/prefs.js", "prefs");
    fixture.write(".local/share/evolution/mail/local/cur/1", std::string(5'000, 'e'));
    fixture.write(".config/Signal/attachments.noindex/ab/cdef", std::string(8'000, 's'));
    fixture.write(".local/share/TelegramDesktop/tdata/user_data/cache/0/x",
                  std::string(7'000, 'T'));
    fixture.write("deja-dup/duplicity-full.20250101T000000Z.vol1.difftar.gz",
                  std::string(19'000, 'B'));
    fixture.write(".cache/deja-dup/abc/duplicity-full-signatures.sigtar.gz",
                  std::string(4'000, 'S'));
    fixture.write("miniconda3/envs/ml/lib/python3.11/site.py", std::string(16'000, 'c'));
    // The package cache is conda's too but no environment: the environments recipe must find
    // envs/ml and nothing else.
    fixture.write("miniconda3/pkgs/numpy-1.26.tar.bz2", std::string(3'000, 'n'));
    fixture.write(".cache/pypoetry/virtualenvs/web-Xy12AbCd-py3.11/lib/x.py",
                  std::string(12'000, 'v'));
    fixture.write(".rustup/toolchains/nightly-x86_64-unknown-linux-gnu/lib/librustc.so",
                  std::string(18'000, 'r'));
    fixture.write(".local/share/Steam/steamapps/compatdata/275850/pfx/system.reg",
                  std::string(10'000, 'x'));
    fixture.write(".local/share/Steam/steamapps/shadercache/275850/fozpipelines/a",
                  std::string(9'500, 'z'));
    // Project output beside its marker; a folder named like it without one.
    fixture.write("Projects/web/package.json", "{}");
    fixture.write("Projects/web/node_modules/left-pad/index.js", std::string(8'500, 'j'));
    fixture.write("src/acme/tool/Cargo.toml", "[package]\n");
    fixture.write("src/acme/tool/target/debug/tool", std::string(26'000, 'R'));
    fixture.write("code/api/requirements.txt", "flask\n");
    fixture.write("code/api/.venv/lib/python3.11/flask.py", std::string(7'500, 'F'));
    // No Cargo.toml lies beside this target folder. It is missing from the expected places below,
    // and since those are compared as complete lists, finding it would fail the test.
    fixture.write("Projects/notes/target/summary.txt", "not a build");

    // Seen a year from now, so the project output is old enough.
    const Date later = SystemClock().now().addingSeconds(365.0 * 86'400);
    const auto planned = fixture.scanAndPlan(true, later);

    const std::string flatpak = system + "/var/lib/flatpak/runtime/";
    // Each list is complete for its recipe: a place too few, too many or found twice makes the
    // comparison fail. The order within a list does not matter, as both sides are sorted first.
    const std::map<std::string, std::vector<std::string>> expected{
        {"flatpak.unused-runtimes",
         {flatpak + "org.gnome.Platform.Locale/x86_64/43", flatpak + "org.gnome.Platform/x86_64/43",
          home + "/.local/share/flatpak/runtime/org.kde.Platform/x86_64/5.15"}},
        {"snap.disabled-revisions", {system + "/var/lib/snapd/snaps/firefox_4650.snap"}},
        {"docker.engine", {system + "/var/lib/docker", home + "/.local/share/docker"}},
        {"podman.storage", {home + "/.local/share/containers/storage"}},
        {"libvirt.images",
         {system + "/var/lib/libvirt/images/debian12.qcow2",
          home + "/.local/share/gnome-boxes/images/fedora39"}},
        {"ollama.models", {home + "/.ollama/models"}},
        {"lmstudio.models", {home + "/.lmstudio/models"}},
        {"browser.on-device-model", {home + "/.config/google-chrome/OptGuideOnDeviceModel"}},
        {"thunderbird.mail",
         {home + "/.thunderbird/x1y2.default-release/ImapMail",
          home + "/.thunderbird/x1y2.default-release/Mail"}},
        {"evolution.mail", {home + "/.local/share/evolution/mail"}},
        {"signal.attachments", {home + "/.config/Signal/attachments.noindex"}},
        {"telegram.media", {home + "/.local/share/TelegramDesktop/tdata/user_data"}},
        {"dejadup.backups", {home + "/deja-dup", home + "/.cache/deja-dup"}},
        {"projects.build-output",
         {home + "/Projects/web/node_modules", home + "/code/api/.venv",
          home + "/src/acme/tool/target"}},
        {"conda.environments", {home + "/miniconda3/envs/ml"}},
        {"poetry.virtualenvs", {home + "/.cache/pypoetry/virtualenvs/web-Xy12AbCd-py3.11"}},
        {"rustup.toolchains", {home + "/.rustup/toolchains/nightly-x86_64-unknown-linux-gnu"}},
        {"steam.compat-data", {home + "/.local/share/Steam/steamapps/compatdata/275850"}},
        {"steam.shader-cache", {home + "/.local/share/Steam/steamapps/shadercache/275850"}},
    };
    for (const auto& [ruleID, places] : expected) {
        SCOPED_TRACE(ruleID);
        const RuleScanResult* result = planned.scan.result(ruleID);
        // An assertion and not an expectation, because the lines after it dereference the result.
        // The trace above adds the recipe's name to each failure within this turn of the loop.
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->status, MeasurementStatus::measured);
        std::vector<std::string> found;
        std::int64_t du = 0;
        for (const FindingItem& item : result->items) {
            found.push_back(item.url);
            // The expected size is summed from the items the scan found, not from the list of
            // places. A wrong path is thus reported by the comparison of paths, while the sizes
            // check the measuring by itself.
            du += testing::duBytes(item.url);
        }
        std::ranges::sort(found);
        std::vector<std::string> sortedPlaces = places;
        std::ranges::sort(sortedPlaces);
        EXPECT_EQ(found, sortedPlaces);
        EXPECT_EQ(result->measurement.allocatedBytes, du);
        // Without this, a recipe that found nothing and measured zero would agree with a du of
        // zero.
        EXPECT_GT(du, 0);
    }

    // Guided recipes offer their owner's command, reported ones nothing;
    // only project output goes to the Trash, and only what sits beside its
    // project's marker.
    for (const char* guided : {"flatpak.unused-runtimes", "snap.disabled-revisions",
                               "docker.engine", "podman.storage", "libvirt.images",
                               "ollama.models", "conda.environments", "poetry.virtualenvs",
                               "rustup.toolchains", "steam.compat-data"}) {
        // The kind is what keeps these out of the Trash: the plan holds an item for each of them,
        // but not an automatic one.
        const PlanItem* item = FixtureHome::itemOf(planned.plan, guided);
        ASSERT_NE(item, nullptr) << guided;
        EXPECT_EQ(item->kind, PlanItem::Kind::guided) << guided;
    }
    for (const char* reported :
         {"thunderbird.mail", "evolution.mail", "signal.attachments", "telegram.media",
          "dejadup.backups"}) {
        // Both halves are needed. Absence from the plan's items alone would also be true of a
        // recipe that found nothing, so the finding must turn up among the excluded ones as well.
        EXPECT_EQ(FixtureHome::itemOf(planned.plan, reported), nullptr) << reported;
        EXPECT_TRUE(std::ranges::any_of(planned.plan.excluded, [&](const ExcludedFinding& excluded) {
            return excluded.finding.rule.id == reported;
        })) << reported;
    }
    const PlanItem* output = FixtureHome::itemOf(planned.plan, "projects.build-output");
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->kind, PlanItem::Kind::automatic);
    // The three are Projects/web/node_modules, code/api/.venv and src/acme/tool/target.
    // Projects/notes/target would be a fourth.
    EXPECT_EQ(output->action.targets.size(), 3u);

    // The design's own places are absent here and say so.
    for (const char* absent : {"xcode.derived-data", "apple-intelligence.models",
                               "apple.device-backups", "apple.mail-downloads"}) {
        // A recipe whose place does not exist still gets a result, with a status of its own; it is
        // not dropped from the scan.
        ASSERT_NE(planned.scan.result(absent), nullptr) << absent;
        EXPECT_EQ(planned.scan.result(absent)->status, MeasurementStatus::notPresent) << absent;
    }
}

} // namespace
} // namespace korvane::linux_desktop_home_test
