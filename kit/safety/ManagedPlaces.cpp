#include "safety/ManagedPlaces.h"

#include "paths/PathTemplate.h"
#include "support/Localized.h"
#include "support/PathNesting.h"

#include <algorithm>

namespace korvane::ManagedPlaces {

namespace {

using Owner = ManagedPlace::Owner;

bool isSystemAnchored(const ManagedPlace& place)
{
    return place.pathTemplate.starts_with('/');
}

// Whether `path` lies in the home or temporary folder of `context`, where the
// system's folders claim nothing.
bool isUserPath(std::string_view path, const PathContext& context)
{
    const auto inside = [path](const std::optional<std::string>& folder) {
        return folder && folder->starts_with('/') && *folder != "/" && isAtOrBelow(path, *folder);
    };
    return inside(context.home) || inside(context.temporaryDirectory);
}

} // namespace

const std::vector<ManagedPlace>& all()
{
    static const std::vector<ManagedPlace> places = [] {
        std::vector<ManagedPlace> owned;
        for (const SystemPlaces::Place& place : SystemPlaces::list) {
            // A place measured two ways (/boot) is listed twice, owned once.
            const bool seen = std::ranges::any_of(
                owned, [&](const ManagedPlace& known) { return known.pathTemplate == place.path; });
            if (place.owner && !seen) {
                owned.push_back(ManagedPlace{std::string(place.path), *place.owner,
                                             place.ownerKeepsContents,
                                             std::string(place.guidedRemovalBy)});
            }
        }
        return owned;
    }();
    return places;
}

std::string ownerName(ManagedPlace::Owner owner)
{
    switch (owner) {
    case Owner::system:
        return localized("the system's package manager",
                         "Who owns a folder such as /usr or /var, inside a sentence");
    case Owner::flatpak:
        return "Flatpak";
    case Owner::snap:
        return "Snap";
    case Owner::docker:
        return "Docker";
    case Owner::podman:
        return "Podman";
    case Owner::libvirt:
        return "libvirt";
    case Owner::gnomeBoxes:
        return "GNOME Boxes";
    case Owner::searchIndex:
        return localized("the desktop's search index",
                         "Who owns the file indexer's database, inside a sentence");
    case Owner::poetry:
        return "Poetry";
    case Owner::pipenv:
        return "pipenv";
    case Owner::conda:
        return "conda";
    case Owner::rustup:
        return "rustup";
    case Owner::ollama:
        return "Ollama";
    case Owner::huggingFace:
        return "Hugging Face";
    case Owner::androidSdk:
        return "Android Studio";
    }
    return {};
}

std::optional<ManagedPlace> owning(std::string_view path, const PathContext& context)
{
    // The deepest place that claims the path: an owner's place inside
    // another's (Docker's storage in /var) is its own, never the outer one's.
    const bool userPath = isUserPath(path, context);
    const ManagedPlace* found = nullptr;
    std::size_t foundDepth = 0;
    for (const ManagedPlace& place : all()) {
        if (isSystemAnchored(place) && userPath) {
            continue;
        }
        const PathTemplate pathTemplate{place.pathTemplate};
        std::optional<std::size_t> depth;
        if (place.withContents) {
            depth = pathTemplate.matchedAncestorDepth(path, context);
        } else if (pathTemplate.matches(path, context)) {
            depth = pathTemplate.matchedAncestorDepth(path, context).value_or(1);
        }
        if (depth && (!found || *depth > foundDepth)) {
            found = &place;
            foundDepth = *depth;
        }
    }
    return found ? std::optional(*found) : std::nullopt;
}

std::vector<HeldPlace> placesBelow(std::string_view path, const PathContext& context)
{
    std::vector<HeldPlace> held;
    if (path.empty()) {
        return held;
    }
    const bool userPath = isUserPath(path, context);
    for (const ManagedPlace& place : all()) {
        if (!place.withContents || (isSystemAnchored(place) && userPath)) {
            continue;
        }
        const auto expanded = context.expand(place.pathTemplate);
        if (!expanded || !isBelow(*expanded, path)) {
            continue;
        }
        // isBelow has checked that a separator follows `path` (or that
        // `path` is the root).
        const std::size_t skip = path == "/" ? 1 : path.size() + 1;
        held.push_back({expanded->substr(skip), place});
    }
    return held;
}

std::optional<ManagedPlace> owningInHome(std::string_view path, std::string_view home)
{
    PathContext context;
    context.home = std::string(home);
    return owning(path, context);
}

std::optional<ManagedPlace::Owner> guidedRemovalOwner(std::string_view recipeOwnerID)
{
    for (const ManagedPlace& place : all()) {
        if (place.guidesRemovalFor(recipeOwnerID)) {
            return place.owner;
        }
    }
    return std::nullopt;
}

std::string wholeRemovalSentence(ManagedPlace::Owner owner)
{
    switch (owner) {
    case Owner::huggingFace:
        return localized("Hugging Face keeps records of what it downloads, so Korvane moves whole "
                         "models and datasets, never their files one by one.",
                         "Clean Up: why Hugging Face's models go to the Trash whole");
    case Owner::androidSdk:
        return localized("Android Studio keeps records of its SDK, so Korvane moves whole system "
                         "images and emulators, never their files one by one.",
                         "Clean Up: why Android Studio's system images and emulators go to the "
                         "Trash whole");
    default:
        return {};
    }
}

std::string refusalReason(ManagedPlace::Owner owner)
{
    if (owner == Owner::huggingFace || owner == Owner::androidSdk) {
        // Clean Up offers these owners' places whole, with what that means.
        return localized("This belongs to %@, which keeps records of it, so Korvane never removes "
                         "its files one by one.",
                         "Why a file is not offered for removal; the placeholder names its owner, "
                         "such as Hugging Face",
                         {ownerName(owner)});
    }
    return localized("This belongs to %@, so Korvane never moves it to the Trash. Remove it with "
                     "its own command instead.",
                     "Why an item is not offered for the Trash; the placeholder names its owner, "
                     "such as Flatpak or the desktop's search index",
                     {ownerName(owner)});
}

std::string ownerCommandSentence(ManagedPlace::Owner owner)
{
    const auto useCommand = [](std::string_view command) {
        return localized("Use \u201C%@\u201D in a terminal.",
                         "How to remove what a tool keeps; the placeholder is the tool's own "
                         "command, such as ollama rm",
                         {std::string(command)});
    };
    switch (owner) {
    case Owner::system:
        return localized("Use the package manager in a terminal, such as \u201Csudo apt remove\u201D "
                         "with the name of the package that installed it.",
                         "How to remove what the system's package manager installed");
    case Owner::flatpak:
        return useCommand("flatpak uninstall");
    case Owner::snap:
        return useCommand("sudo snap remove");
    case Owner::docker:
        return useCommand("docker system prune");
    case Owner::podman:
        return useCommand("podman system prune");
    case Owner::libvirt:
        return useCommand("virsh vol-delete");
    case Owner::gnomeBoxes:
        return localized("Remove the machine in GNOME Boxes.",
                         "How to remove a virtual machine of GNOME Boxes");
    case Owner::searchIndex:
        return localized("To rebuild the index, use \u201Ctracker3 reset --filesystem\u201D (GNOME) "
                         "or \u201Cbalooctl purge\u201D (KDE) in a terminal.",
                         "How to clear the desktop's search index");
    case Owner::poetry:
        return useCommand("poetry env remove");
    case Owner::pipenv:
        return useCommand("pipenv --rm");
    case Owner::conda:
        return useCommand("conda env remove");
    case Owner::rustup:
        return useCommand("rustup toolchain uninstall");
    case Owner::ollama:
        return useCommand("ollama rm");
    case Owner::huggingFace:
        return localized("Remove whole models and datasets in Clean Up (\u201CRemove Hugging Face "
                         "models\u201D), or use \u201Chuggingface-cli delete-cache\u201D in a "
                         "terminal.",
                         "How to remove what Hugging Face's libraries downloaded");
    case Owner::androidSdk:
        return localized("Remove whole system images and emulators in Clean Up, or in Android "
                         "Studio's SDK Manager and Device Manager.",
                         "How to remove what Android Studio's SDK keeps");
    }
    return {};
}

std::string removalGuidance(ManagedPlace::Owner owner)
{
    return refusalReason(owner) + " " + ownerCommandSentence(owner);
}

} // namespace korvane::ManagedPlaces
