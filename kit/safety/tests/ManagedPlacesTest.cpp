#include "safety/ManagedPlaces.h"

#include "platform/XdgTrash.h"
#include "safety/PathValidator.h"
#include "testing/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace korvane::managed_places_test {
namespace {

namespace fs = std::filesystem;
using Owner = ManagedPlace::Owner;

TEST(ManagedPlacesTest, aPlaceIsOwnedByItsPackageManagerDaemonOrEnvironmentTool)
{
    const PathContext context{"/home/ann", "/run/user/1000", "/"};
    struct Case {
        const char* path;
        std::optional<Owner> owner;
    };
    const Case cases[] = {
        // The system's folders, with everything in them.
        {"/var", Owner::system},
        {"/var/lib/flatpak/runtime/org.gnome.Platform/x86_64", Owner::system},
        // The stores of the container and virtual machine daemons inside
        // the system's folders are theirs.
        {"/var/lib/docker/overlay2/abc", Owner::docker},
        {"/var/lib/docker", Owner::docker},
        {"/var/lib/libvirt/images/vm.qcow2", Owner::libvirt},
        {"/var/lib/libvirt/qemu", Owner::system},
        {"/var/lib/containers/storage", Owner::podman},
        {"/var/lib/flatpak/runtime/org.gnome.Platform", Owner::system},
        {"/boot/vmlinuz-6.1.0-18-amd64", Owner::system},
        {"/usr/share/ollama/.ollama/models", Owner::system},
        {"/etc/apt", Owner::system},
        {"/snap/firefox/4793", Owner::snap},
        {"/bootleg/x", std::nullopt},
        {"/variable", std::nullopt},
        {"/opt/app", std::nullopt},
        // Flatpak: its installation; the folder of each app's data, not the
        // cache the app keeps inside it.
        {"/home/ann/.local/share/flatpak", Owner::flatpak},
        {"/home/ann/.local/share/flatpak/runtime/org.gnome.Platform/x86_64/45", Owner::flatpak},
        {"/home/ann/.var/app", Owner::flatpak},
        {"/home/ann/.var/app/org.gimp.GIMP", Owner::flatpak},
        {"/home/ann/.var/app/org.gimp.GIMP/cache", std::nullopt},
        {"/home/ann/.var/app/org.gnome.Boxes/data/gnome-boxes/images/x.qcow2",
         Owner::gnomeBoxes},
        // Snap: the folders of each app and revision, not the caches inside.
        {"/home/ann/snap", Owner::snap},
        {"/home/ann/snap/firefox", Owner::snap},
        {"/home/ann/snap/firefox/4793", Owner::snap},
        {"/home/ann/snap/firefox/common", Owner::snap},
        {"/home/ann/snap/firefox/4793/.cache", std::nullopt},
        // Containers, virtual machines, indexes, environments and models.
        {"/home/ann/.local/share/docker/overlay2", Owner::docker},
        {"/home/ann/.local/share/containers/storage", Owner::podman},
        {"/home/ann/.local/share/libvirt/images/vm.qcow2", Owner::libvirt},
        {"/home/ann/.cache/libvirt", Owner::libvirt},
        {"/home/ann/.local/share/gnome-boxes/images/fedora", Owner::gnomeBoxes},
        {"/home/ann/.cache/tracker3", Owner::searchIndex},
        {"/home/ann/.cache/tracker3/files/meta.db", Owner::searchIndex},
        {"/home/ann/.local/share/baloo/index", Owner::searchIndex},
        {"/home/ann/.cache/pypoetry/virtualenvs/app-Xy12-py3.11", Owner::poetry},
        {"/home/ann/.local/share/virtualenvs/web-3fa2", Owner::pipenv},
        {"/home/ann/miniconda3/envs/ml", Owner::conda},
        {"/home/ann/.conda/envs/ml", Owner::conda},
        {"/home/ann/.rustup/toolchains/stable-x86_64-unknown-linux-gnu", Owner::rustup},
        {"/home/ann/.ollama/models/blobs/sha256-1", Owner::ollama},
        // Caches and files that are no one's to keep.
        {"/home/ann/.cache/pypoetry", std::nullopt},
        {"/home/ann/.cache/pypoetry/cache", std::nullopt},
        {"/home/ann/.cache/tracker3-old", std::nullopt},
        {"/home/ann/.cache/fontconfig", std::nullopt},
        {"/home/ann/.local/share", std::nullopt},
        {"/home/ann/Projects/web/.venv", std::nullopt},
        {"/run/user/1000/item", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto place = ManagedPlaces::owning(c.path, context);
        ASSERT_EQ(place.has_value(), c.owner.has_value());
        if (place) {
            EXPECT_EQ(place->owner, *c.owner);
        }
    }
}

TEST(ManagedPlacesTest, aHomeBelowVarIsJudgedByTheHomesPlaces)
{
    const PathContext context{"/var/home/ann", std::nullopt, "/"};
    EXPECT_EQ(ManagedPlaces::owning("/var/home/ann/.cache/fontconfig", context), std::nullopt);
    EXPECT_EQ(ManagedPlaces::owning("/var/home/ann/.cache/tracker3", context)->owner,
              Owner::searchIndex);
    EXPECT_EQ(ManagedPlaces::owning("/var/home/bob/.cache/fontconfig", context)->owner,
              Owner::system);
    // A system root other than "/" moves the system's folders with it.
    const PathContext rooted{"/home/ann", std::nullopt, "/srv/root"};
    EXPECT_EQ(ManagedPlaces::owning("/srv/root/var/lib/x", rooted)->owner, Owner::system);
    EXPECT_EQ(ManagedPlaces::owning("/var/lib/x", rooted), std::nullopt);
}

TEST(ManagedPlacesTest, placesBelowAFolderAreNamedRelativeToIt)
{
    const PathContext context{"/home/ann", std::nullopt, "/"};
    const auto relatives = [&](std::string_view path) {
        std::vector<std::string> found;
        for (const auto& held : ManagedPlaces::placesBelow(path, context)) {
            found.push_back(held.relativePath);
        }
        return found;
    };
    EXPECT_EQ(relatives("/home/ann/.cache/pypoetry"), std::vector<std::string>{"virtualenvs"});
    EXPECT_EQ(relatives("/home/ann/.cache"),
              (std::vector<std::string>{"tracker3", "tracker", "libvirt", "pypoetry/virtualenvs",
                                        "huggingface"}));
    EXPECT_EQ(relatives("/home/ann/.cache/fontconfig"), std::vector<std::string>{});
    EXPECT_EQ(relatives("/home/ann/.var"), std::vector<std::string>{"app/org.gnome.Boxes/data"});
    // Places without their contents are never held.
    EXPECT_EQ(relatives("/home/ann/snap"), std::vector<std::string>{});
    EXPECT_EQ(relatives("/srv"), std::vector<std::string>{});
    for (const ManagedPlace& place : ManagedPlaces::all()) {
        if (place.withContents) {
            EXPECT_EQ(place.pathTemplate.find_first_of("*?"), std::string::npos)
                << place.pathTemplate;
        }
    }
}

// The validator refuses what such an owner keeps, and a folder that holds it,
// whatever recipe names it; the same folder without it passes.
//
//   home/.cache/tracker3/files/meta.db
//   home/.cache/pypoetry/virtualenvs/app/pyvenv.cfg, home/.cache/pypoetry/cache/a
//   home/.cache/fontconfig/f
TEST(ManagedPlacesTest, theValidatorRefusesManagedPlacesAndFoldersThatHoldThem)
{
    testing::TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    dir.writeFile("home/.cache/tracker3/files/meta.db", "index");
    dir.writeFile("home/.cache/pypoetry/virtualenvs/app/pyvenv.cfg", "env");
    dir.writeFile("home/.cache/pypoetry/cache/a", "cache");
    dir.writeFile("home/.cache/fontconfig/f", "fonts");
    const std::string home = (root / "home").string();
    const PathValidator validator(
        PathContext{home, std::nullopt, "/"}, ::geteuid(),
        std::make_shared<platform::XdgTrash>(
            platform::XdgTrash::Environment{home, std::nullopt, ::geteuid(), {}}));
    ClassificationRule caches;
    caches.id = "caches";
    caches.risk = SafetyLevel::safe;
    caches.paths = {"~/.cache/*"};
    caches.allowedRoots = {"~/.cache"};
    caches.cleanup.mechanism = CleanupMechanism::trash;

    const auto tracker = validator.validateCleanupTarget(home + "/.cache/tracker3", caches);
    ASSERT_FALSE(tracker);
    EXPECT_EQ(tracker.error().kind, PathValidationError::Kind::managedByOwner);
    EXPECT_EQ(tracker.error().description(),
              "This belongs to the desktop's search index, so Korvane never moves it to the "
              "Trash. Remove it with its own command instead.");
    const auto poetry = validator.validateCleanupTarget(home + "/.cache/pypoetry", caches);
    ASSERT_FALSE(poetry);
    EXPECT_EQ(poetry.error().kind, PathValidationError::Kind::managedByOwner);
    EXPECT_NE(poetry.error().description().find("Poetry"), std::string::npos);
    EXPECT_TRUE(validator.validateCleanupTarget(home + "/.cache/fontconfig", caches));

    fs::remove_all(home + "/.cache/pypoetry/virtualenvs");
    EXPECT_TRUE(validator.validateCleanupTarget(home + "/.cache/pypoetry", caches));
}

// A place whose owner keeps records of it is moved only by the recipe it
// names for a guided removal (whole models of Hugging Face's cache, as its
// recipe offers them); any other recipe is refused there, and so is a folder
// that holds it.
//
//   home/.cache/huggingface/hub/models--org--model/blobs/b, refs/main
//   home/.cache/huggingface/hub/models--org--model/snapshots/main/w -> ../../blobs/b
TEST(ManagedPlacesTest, onlyTheRecipeAPlaceNamesMovesWhatItHolds)
{
    testing::TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    const std::string model = "home/.cache/huggingface/hub/models--org--model";
    dir.writeFile(model + "/blobs/b", "weights");
    dir.writeFile(model + "/refs/main", "0123abcd");
    fs::create_directories(root / model / "snapshots/main");
    fs::create_symlink("../../blobs/b", root / model / "snapshots/main/w");
    const std::string home = (root / "home").string();
    const PathValidator validator(
        PathContext{home, std::nullopt, "/"}, ::geteuid(),
        std::make_shared<platform::XdgTrash>(
            platform::XdgTrash::Environment{home, std::nullopt, ::geteuid(), {}}));
    ClassificationRule hub;
    hub.id = "huggingface.hub";
    hub.owner.id = "huggingface";
    hub.risk = SafetyLevel::review;
    hub.paths = {"~/.cache/huggingface/hub/models--*"};
    hub.allowedRoots = {"~/.cache/huggingface/hub"};
    hub.cleanup.mechanism = CleanupMechanism::trash;
    ClassificationRule caches = hub;
    caches.id = "caches";
    caches.owner.id = "";
    caches.paths = {"~/.cache/*", "~/.cache/huggingface/hub/models--*"};
    caches.allowedRoots = {"~/.cache"};

    const std::string modelPath = (root / model).string();
    EXPECT_TRUE(validator.validateCleanupTarget(modelPath, hub));
    const auto other = validator.validateCleanupTarget(modelPath, caches);
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().kind, PathValidationError::Kind::managedByOwner);
    EXPECT_NE(other.error().description().find("Hugging Face"), std::string::npos);
    const auto holder = validator.validateCleanupTarget(home + "/.cache/huggingface", caches);
    ASSERT_FALSE(holder);
    EXPECT_EQ(holder.error().kind, PathValidationError::Kind::managedByOwner);

    // What is said of a file of it points to the guided removal.
    const std::string guidance = ManagedPlaces::removalGuidance(ManagedPlace::Owner::huggingFace);
    EXPECT_NE(guidance.find("Remove Hugging Face models"), std::string::npos) << guidance;
    EXPECT_EQ(guidance.find("never moves it to the Trash"), std::string::npos) << guidance;
}

} // namespace
} // namespace korvane::managed_places_test
