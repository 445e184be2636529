#pragma once

// The places of a Linux system that Korvane knows by name: the one list of
// them, compiled into both programs. A place is listed for one or both of two
// reasons:
//   - System Data names it: its bytes count as one group, measured one way.
//     The application measures what the user may read, and the helper
//     measures, as root, the places marked for it, by their ids only; no
//     caller ever hands either of them a path.
//   - A package manager, a daemon or an environment tool owns it: it keeps
//     records of what lies there, so Korvane never moves the place to the
//     Trash (the safety rule of kit/safety/ManagedPlaces.h reads its owners
//     from here). A place inside an owned place with its contents is
//     covered by that one and names no owner of its own.
//
// Paths are templates: "~/..." lies in the user's home, "/..." under the
// system root (so a test can measure a fixture root); a "*" component stands
// for every folder entry at that level (links never followed).

#include "helper-core/FolderUsage.h"
#include "platform/EntryMount.h"
#include "support/Date.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace korvane::SystemPlaces {

// What the bytes of a place count as.
enum class Group {
    searchIndex,       // the desktop's file indexers
    swap,              // swap files (hibernation writes into them)
    startupAndUpdates, // the boot loader and kernels, modules and headers other than the running one
    logsAndTemporary,  // the journal, rotated logs, crash dumps, aged temporary files
    systemDownloads,   // package managers' download caches
    appData,           // the base folders where applications keep settings and data
    system,            // the installed system: /usr, /etc, /opt and the running kernel
    applications,      // AppImages, Flatpak and Snap applications
    containersAndVMs,  // container and virtual machine storage (outside System Data)
    elsewhere,         // the rest of the data volume outside the home (outside System Data)
};

// Who keeps a place and the records of what lies in it.
enum class Owner {
    system, // the system's package manager and services
    flatpak,
    snap,
    docker,
    podman,
    libvirt,
    gnomeBoxes,
    searchIndex, // the desktop's file indexer
    poetry,
    pipenv,
    conda,
    rustup,
    ollama,
    huggingFace, // the model and dataset cache of Hugging Face's libraries
    androidSdk,  // Android Studio's SDK and its emulators' disks
};

enum class Method {
    folder,         // every template expansion, whole
    swapFiles,      // the swap files /proc/swaps lists
    otherBoot,      // /boot less the running kernel's own files
    runningKernel,  // the running kernel's files in /boot
    otherModules,   // /usr/lib/modules/* other than the running kernel's
    otherHeaders,   // /usr/src/linux-headers-* other than the running kernel's
    rotatedLogs,    // the rotated and compressed files below /var/log (the journal aside)
    agedOwnItems,   // the user's own entries of the folder untouched for agedDays
    appImages,      // *.AppImage files directly in the folder
    rest,           // what the other places and the homes leave of the data volume (measureRest)
};

struct Place {
    std::string_view id;            // empty: System Data does not measure it
    Group group = Group::elsewhere; // of a measured place
    Method method = Method::folder; // of a measured place
    std::string_view path;
    bool helperMeasures = false; // in the helper's fixed list (only root can read it all)
    std::optional<Owner> owner;  // who keeps it; none: nobody, or the owned place holding it
    // True: the owner keeps the place and everything inside it. False: the
    // folder itself only, which the owner makes for each application; what
    // the application keeps inside (its cache) is the application's own.
    bool ownerKeepsContents = true;
    // The owner id of the one recipe that offers a guided removal of what the
    // owned place holds (it says what removing it means, and the owner's own
    // tool downloads or makes it again); empty: no recipe may move anything
    // of it.
    std::string_view guidedRemovalBy;

    constexpr bool isMeasured() const { return !id.empty(); }
};

// Temporary items count once they are a week old: systemd-tmpfiles clears
// /tmp after ten days and /var/tmp after thirty, so this is what lingers.
inline constexpr double agedDays = 7;

// Every place. Owned places are consulted in this order; an owned place
// never claims what lies inside another owner's place (the deepest claim
// holds: Docker's storage is Docker's, though it lies in /var).
inline constexpr std::array list{
    // The desktop's file indexers.
    Place{"searchIndex.tracker", Group::searchIndex, Method::folder, "~/.cache/tracker3", false,
          Owner::searchIndex},
    Place{"searchIndex.tracker2", Group::searchIndex, Method::folder, "~/.cache/tracker", false,
          Owner::searchIndex},
    Place{"searchIndex.tracker2Data", Group::searchIndex, Method::folder, "~/.local/share/tracker",
          false, Owner::searchIndex},
    Place{"searchIndex.baloo", Group::searchIndex, Method::folder, "~/.local/share/baloo", false,
          Owner::searchIndex},

    // The system: installed by its package manager or kept by its services,
    // with everything in its folders.
    Place{.path = "/var", .owner = Owner::system},
    Place{"swap.files", Group::swap, Method::swapFiles, "/proc/swaps"},
    Place{"startup.boot", Group::startupAndUpdates, Method::otherBoot, "/boot", false,
          Owner::system},
    Place{"startup.modules", Group::startupAndUpdates, Method::otherModules, "/usr/lib/modules"},
    Place{"startup.headers", Group::startupAndUpdates, Method::otherHeaders, "/usr/src"},
    Place{"logs.journal", Group::logsAndTemporary, Method::folder, "/var/log/journal", true},
    Place{"logs.rotated", Group::logsAndTemporary, Method::rotatedLogs, "/var/log", true},
    Place{"logs.crash", Group::logsAndTemporary, Method::folder, "/var/crash", true},
    Place{"logs.coredump", Group::logsAndTemporary, Method::folder, "/var/lib/systemd/coredump",
          true},
    Place{"temporary.varTmp", Group::logsAndTemporary, Method::agedOwnItems, "/var/tmp"},
    Place{"temporary.tmp", Group::logsAndTemporary, Method::agedOwnItems, "/tmp"},
    Place{"downloads.apt", Group::systemDownloads, Method::folder, "/var/cache/apt/archives", true},
    Place{"downloads.dnf", Group::systemDownloads, Method::folder, "/var/cache/dnf", true},
    Place{"downloads.libdnf5", Group::systemDownloads, Method::folder, "/var/cache/libdnf5", true},
    Place{"downloads.pacman", Group::systemDownloads, Method::folder, "/var/cache/pacman/pkg",
          true},
    Place{"downloads.packageKit", Group::systemDownloads, Method::folder, "/var/cache/PackageKit",
          true},
    Place{"downloads.fwupd", Group::systemDownloads, Method::folder, "/var/cache/fwupd", true},

    // Where applications keep their settings and data: their own.
    Place{"appData.config", Group::appData, Method::folder, "~/.config"},
    Place{"appData.share", Group::appData, Method::folder, "~/.local/share"},
    Place{"appData.state", Group::appData, Method::folder, "~/.local/state"},
    Place{"appData.flatpakConfig", Group::appData, Method::folder, "~/.var/app/*/config"},
    Place{"appData.flatpakData", Group::appData, Method::folder, "~/.var/app/*/data"},
    Place{"appData.snap", Group::appData, Method::folder, "~/snap/*/common"},

    // The installed system.
    Place{"system.usr", Group::system, Method::folder, "/usr", true, Owner::system},
    Place{"system.etc", Group::system, Method::folder, "/etc", true, Owner::system},
    Place{"system.opt", Group::system, Method::folder, "/opt", true},
    Place{"system.kernel", Group::system, Method::runningKernel, "/boot", true, Owner::system},

    // Applications. Flatpak's installation of this user, and the folders it
    // makes for each application's data; Snap's folders for each application
    // and revision, and its mounted images.
    Place{"applications.flatpak", Group::applications, Method::folder, "/var/lib/flatpak"},
    Place{"applications.flatpakUser", Group::applications, Method::folder, "~/.local/share/flatpak",
          false, Owner::flatpak},
    Place{.path = "~/.var/app", .owner = Owner::flatpak, .ownerKeepsContents = false},
    Place{.path = "~/.var/app/*", .owner = Owner::flatpak, .ownerKeepsContents = false},
    Place{"applications.snap", Group::applications, Method::folder, "/var/lib/snapd/snaps", true},
    Place{.path = "/snap", .owner = Owner::snap},
    Place{.path = "~/snap", .owner = Owner::snap, .ownerKeepsContents = false},
    Place{.path = "~/snap/*", .owner = Owner::snap, .ownerKeepsContents = false},
    Place{.path = "~/snap/*/*", .owner = Owner::snap, .ownerKeepsContents = false},
    Place{"applications.appImages", Group::applications, Method::appImages, "~/Applications"},

    // Containers and virtual machines.
    Place{"containers.docker", Group::containersAndVMs, Method::folder, "/var/lib/docker", true,
          Owner::docker},
    Place{"containers.libvirt", Group::containersAndVMs, Method::folder, "/var/lib/libvirt/images",
          true, Owner::libvirt},
    Place{"containers.podman", Group::containersAndVMs, Method::folder, "/var/lib/containers",
          true, Owner::podman},
    Place{"containers.podmanUser", Group::containersAndVMs, Method::folder,
          "~/.local/share/containers", false, Owner::podman},
    Place{"containers.dockerUser", Group::containersAndVMs, Method::folder, "~/.local/share/docker",
          false, Owner::docker},
    Place{"containers.libvirtUser", Group::containersAndVMs, Method::folder,
          "~/.local/share/libvirt", false, Owner::libvirt},
    Place{.path = "~/.config/libvirt", .owner = Owner::libvirt},
    Place{.path = "~/.cache/libvirt", .owner = Owner::libvirt},
    Place{.path = "~/.local/share/gnome-boxes", .owner = Owner::gnomeBoxes},
    Place{"containers.boxes", Group::containersAndVMs, Method::folder,
          "~/.local/share/gnome-boxes/images"},
    Place{.path = "~/.var/app/org.gnome.Boxes/data", .owner = Owner::gnomeBoxes},

    // Environments and toolchains their tools keep.
    Place{.path = "~/.cache/pypoetry/virtualenvs", .owner = Owner::poetry},
    Place{.path = "~/.local/share/pypoetry", .owner = Owner::poetry},
    Place{.path = "~/.local/share/virtualenvs", .owner = Owner::pipenv},
    Place{.path = "~/miniconda3", .owner = Owner::conda},
    Place{.path = "~/anaconda3", .owner = Owner::conda},
    Place{.path = "~/miniforge3", .owner = Owner::conda},
    Place{.path = "~/mambaforge", .owner = Owner::conda},
    Place{.path = "~/.conda", .owner = Owner::conda},
    Place{.path = "~/.rustup", .owner = Owner::rustup},
    // Ollama's server keeps its models as shared layers and manifests.
    Place{.path = "~/.ollama", .owner = Owner::ollama},
    // Hugging Face's libraries keep their downloads as blobs shared through
    // links and refs; its recipe removes whole models and datasets.
    Place{.path = "~/.cache/huggingface", .owner = Owner::huggingFace,
          .guidedRemovalBy = "huggingface"},
    // Android Studio's SDK Manager and Device Manager keep the SDK's packages
    // and the emulators' disks; their recipes remove whole system images and
    // emulators.
    Place{.path = "~/Android/Sdk", .owner = Owner::androidSdk,
          .guidedRemovalBy = "com.google.android.studio"},
    Place{.path = "~/.android/avd", .owner = Owner::androidSdk,
          .guidedRemovalBy = "com.google.android.studio"},

    // Measured last, from what every other place and the homes leave.
    Place{"elsewhere.folders", Group::elsewhere, Method::rest, "/"},
};

// The places System Data measures, in the order of the list.
inline constexpr auto places = [] {
    constexpr std::size_t count = static_cast<std::size_t>(
        std::ranges::count_if(list, [](const Place& place) { return place.isMeasured(); }));
    std::array<Place, count> measured{};
    std::size_t next = 0;
    for (const Place& place : list) {
        if (place.isMeasured()) {
            measured[next++] = place;
        }
    }
    return measured;
}();

// The place with `id`; null for an unknown id.
const Place* place(std::string_view id);

// Where and for whom a measurement reads.
struct Root {
    std::string system = "/"; // absolute templates are read under it
    std::string home;         // "~"
    uid_t user = 0;           // whose items agedOwnItems counts
    std::string kernelRelease; // the running kernel ("6.1.0-18-amd64"); empty: uname()
    Date now;                 // for agedOwnItems
};

// One measured piece of a place: an expansion of its template, a swap file,
// a kernel's folder.
struct Piece {
    std::string path; // absolute, under the root
    std::int64_t bytes = 0;
    bool isComplete = true; // nothing below it was unreadable

    bool operator==(const Piece&) const = default;
};

struct Reading {
    std::vector<Piece> pieces; // ascending by path
    // The errno of the place itself when it could not be read at all (its
    // pieces are then empty); 0 when it was read. A place that does not exist
    // reads as no pieces and 0.
    int error = 0;

    std::int64_t bytes() const; // the pieces' sum, saturating
    bool isComplete() const;    // read, and every piece complete

    bool operator==(const Reading&) const = default;
};

// `name` in `folder`, with one "/" between them.
std::string childPath(std::string_view folder, std::string_view name);

// The absolute path of a template under `root`; empty for "~" without a home.
std::string expand(std::string_view templatePath, const Root& root);

// Measures one place. Throws CancellationError when `stop` is requested. A
// place of Method::rest reads as nothing here: see measureRest.
Reading measure(const Place& place, const Root& root, std::stop_token stop = {});

// The folder a place names when the whole of it is the place's: its expanded
// path; none for places that take only some items of their folder by age
// (the temporary folders) or that name a list (/proc/swaps), and for the rest.
std::optional<std::string> wholeFolder(const Place& place, const Root& root);

// Where an entry really lies, as a walk meets it: what `path` names (the
// links on the way followed, its own name not: a link there is the link)
// and every folder on its real path, "/" first, the folder holding it last.
// Compared by device and inode, a place reached through a link (a home at
// /home/ann with /home a link to var/home) is the place where it really
// lies, whatever text named it.
struct Whereabouts {
    platform::EntryMount entry;
    std::vector<platform::EntryMount> folders;

    // Whether this is the very entry `other` names.
    bool isAt(const Whereabouts& other) const;
    // Whether a walk of `outer` meets this entry: outer is one of the folders
    // holding it, and neither another mount nor a subvolume begins on the way
    // down from there (a walk leaves both to their own figures).
    bool liesIn(const Whereabouts& outer) const;
};

// The whereabouts of `path`; none when it is not there or cannot be examined.
std::optional<Whereabouts> whereabouts(const std::string& path);

// The rest of a file system: every entry below `start` in start's mount that
// is neither at nor inside one of `taken`, each a piece measured whole,
// except that a folder holding something taken is entered and its entries
// taken the same way (its files are then pieces of their own). The taken
// places are compared by device and inode, as each is measured: the links of
// its folder followed, its own name not (a link there takes nothing), so a
// place reached through a link is taken where it really lies. Links are never
// followed, and another mount below (see platform/EntryMount.h: a file system
// mounted there, or a folder or file bound there from this one) is never
// entered: its bytes are its own file system's, or met in their own place;
// nor is a subvolume, which every walk leaves to its own figures.
// An entry that cannot be examined is an incomplete piece of 0 bytes, one gone
// since its folder was listed nothing; a start that cannot be listed gives its
// errno. Throws CancellationError when `stop` is requested.
Reading measureRest(const std::string& start, const std::vector<std::string>& taken,
                    std::stop_token stop = {});

// The swap files of /proc/swaps text: the "file" entries' paths with the
// kernel's octal escapes decoded and a " (deleted)" mark dropped. A line
// the kernel would not write is passed over: other than five fields, numbers
// that are not decimal, an escape of a byte the kernel leaves as it is (a
// NUL among them), a path that is not absolute or has an empty, "." or ".."
// component.
std::vector<std::string> swapFiles(std::string_view procSwaps);

// Whether a /boot entry, a /usr/lib/modules folder or a headers folder
// belongs to the kernel `release`: "vmlinuz-R", "initrd.img-R",
// "System.map-R", "config-R", "initramfs-R.img" and the like; a module
// folder named R; "linux-headers-R", and the headers it builds on
// ("linux-headers-6.1.0-18-common" for 6.1.0-18-amd64,
// "linux-headers-5.15.0-91" for 5.15.0-91-generic). A kernel file that names
// no version ("vmlinuz-linux", "initramfs-linux.img") is the installed one.
bool isRunningKernelBootEntry(std::string_view name, std::string_view release);
bool isRunningKernelHeaders(std::string_view folderName, std::string_view release);

// Whether a file name below /var/log is a rotated or compressed log:
// "syslog.1", "syslog.2.gz", "dpkg.log.old", "messages-20240115", "*.xz".
bool isRotatedLogName(std::string_view name);

} // namespace korvane::SystemPlaces
