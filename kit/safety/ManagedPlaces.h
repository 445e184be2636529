#pragma once

// The places that a package manager, a daemon or an environment tool owns:
// the system's own folders (anything under /var, /boot, /usr, /etc and
// /snap but the stores of Docker, Podman and libvirt in /var/lib), Flatpak's
// and Snap's installations, the storage of Docker, Podman and libvirt, the desktop's search indexes, the environments of Poetry,
// pipenv and conda, rustup's toolchains, Ollama's model store, Hugging Face's
// cache and Android Studio's SDK and emulators. Their owner keeps records of
// what lies there, so removing files behind its back leaves it broken or
// rebuilding: no tool of Korvane removes a file of theirs (Largest Files and
// Duplicates mark them), and no recipe moves anything of them to the Trash,
// but the one recipe a place names for a guided removal (whole models of
// Hugging Face, whole system images and emulators of Android Studio), which
// says whose it is and what removing it means. Korvane reports the rest, or
// guides the user to the owner's own command.
//
// They are the owned places of the one list of the system's places
// (helper-core/SystemPlaces.h), which System Data measures from too.
//
// The rule is on the path alone, read against a path context (the validator
// passes its canonical one): one place for every recipe, rather than an
// exclusion each recipe would have to repeat. The system's folders never
// claim a path inside the home or the temporary folder, so a home below /var
// (/var/home/ann) is judged by the home's places.
//
// Pure functions of their arguments; safe from any thread.

#include "helper-core/SystemPlaces.h"
#include "paths/PathContext.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct ManagedPlace {
    using Owner = SystemPlaces::Owner;

    std::string pathTemplate; // a template as recipes write them
    Owner owner = Owner::system;
    // True: the place and everything inside it. False: the folder itself only,
    // which the owner creates for each application; what the application
    // keeps inside (its cache) is the application's own.
    bool withContents = true;
    // The owner id of the recipe that may move what the place holds (a
    // guided removal); empty: none may.
    std::string guidedRemovalBy;

    // Whether the recipe of owner `recipeOwnerID` offers a guided removal of
    // what this place holds.
    bool guidesRemovalFor(std::string_view recipeOwnerID) const
    {
        return !guidedRemovalBy.empty() && guidedRemovalBy == recipeOwnerID;
    }

    bool operator==(const ManagedPlace&) const = default;
};

namespace ManagedPlaces {

// Every managed place, in the order they are consulted: each owned place of
// SystemPlaces::list once. A place with its contents has no wildcards, so
// what it holds can be named exactly.
const std::vector<ManagedPlace>& all();

// The owner's name as a sentence shows it ("Flatpak", "the desktop's search
// index", "the system's package manager").
std::string ownerName(ManagedPlace::Owner owner);

// The deepest managed place that `path` (absolute, links already resolved)
// is or lies inside (for a place with its contents) or is (for one without),
// the first of all() among equally deep ones; none when no place claims it.
std::optional<ManagedPlace> owning(std::string_view path, const PathContext& context);

// The managed places with their contents that lie strictly below `path`, as
// paths relative to it ("virtualenvs" for ~/.cache/pypoetry), in the order of
// all(). Text only: whether they exist is the caller's to check.
struct HeldPlace {
    std::string relativePath;
    ManagedPlace place;

    bool operator==(const HeldPlace&) const = default;
};
std::vector<HeldPlace> placesBelow(std::string_view path, const PathContext& context);

// owning() for a user of whom only the home folder is known (no temporary
// folder, the system root "/"): what the storage tools judge a file by.
std::optional<ManagedPlace> owningInHome(std::string_view path, std::string_view home);

// The owner whose places the recipe of owner `recipeOwnerID` removes whole
// (a guided removal, ManagedPlace::guidedRemovalBy); none for every other
// recipe.
std::optional<ManagedPlace::Owner> guidedRemovalOwner(std::string_view recipeOwnerID);

// What Clean Up says of a guided removal from what `owner` keeps: that the
// owner keeps records, so the items go whole ("Hugging Face keeps records of
// what it downloads, so Korvane moves whole models and datasets, never their
// files one by one."). Empty for an owner with no guided removal.
std::string wholeRemovalSentence(ManagedPlace::Owner owner);

// The sentence shown for an item refused because `owner` manages it.
std::string refusalReason(ManagedPlace::Owner owner);

// The sentence naming the owner's own command for what it keeps ("Use
// “ollama rm” in a terminal."), or where to remove it when it has no command.
std::string ownerCommandSentence(ManagedPlace::Owner owner);

// refusalReason() followed by ownerCommandSentence(): what a review or a list
// says of a file it will not remove because `owner` keeps it.
std::string removalGuidance(ManagedPlace::Owner owner);

} // namespace ManagedPlaces

} // namespace korvane
