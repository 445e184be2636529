#pragma once

// The places of a Linux system that the System Data figures name, each with
// the group it belongs to, and how each is measured. One fixed list, compiled
// into both programs: the application measures what the user may read, and
// the helper measures, as root, the places marked for it, by their ids only;
// no caller ever hands either of them a path.
//
// Paths are templates: "~/..." lies in the user's home, "/..." under the
// system root (so a test can measure a fixture root); a "*" component stands
// for every folder entry at that level (links never followed).

#include "helper-core/FolderUsage.h"
#include "support/Date.h"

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
    std::string_view id;
    Group group;
    Method method;
    std::string_view path;
    bool helperMeasures = false; // in the helper's fixed list (only root can read it all)
};

// Temporary items count once they are a week old: systemd-tmpfiles clears
// /tmp after ten days and /var/tmp after thirty, so this is what lingers.
inline constexpr double agedDays = 7;

inline constexpr std::array<Place, 38> places{{
    {"searchIndex.tracker", Group::searchIndex, Method::folder, "~/.cache/tracker3"},
    {"searchIndex.baloo", Group::searchIndex, Method::folder, "~/.local/share/baloo"},
    {"swap.files", Group::swap, Method::swapFiles, "/proc/swaps"},
    {"startup.boot", Group::startupAndUpdates, Method::otherBoot, "/boot"},
    {"startup.modules", Group::startupAndUpdates, Method::otherModules, "/usr/lib/modules"},
    {"startup.headers", Group::startupAndUpdates, Method::otherHeaders, "/usr/src"},
    {"logs.journal", Group::logsAndTemporary, Method::folder, "/var/log/journal", true},
    {"logs.rotated", Group::logsAndTemporary, Method::rotatedLogs, "/var/log", true},
    {"logs.crash", Group::logsAndTemporary, Method::folder, "/var/crash", true},
    {"logs.coredump", Group::logsAndTemporary, Method::folder, "/var/lib/systemd/coredump", true},
    {"temporary.varTmp", Group::logsAndTemporary, Method::agedOwnItems, "/var/tmp"},
    {"temporary.tmp", Group::logsAndTemporary, Method::agedOwnItems, "/tmp"},
    {"downloads.apt", Group::systemDownloads, Method::folder, "/var/cache/apt/archives", true},
    {"downloads.dnf", Group::systemDownloads, Method::folder, "/var/cache/dnf", true},
    {"downloads.libdnf5", Group::systemDownloads, Method::folder, "/var/cache/libdnf5", true},
    {"downloads.pacman", Group::systemDownloads, Method::folder, "/var/cache/pacman/pkg", true},
    {"downloads.packageKit", Group::systemDownloads, Method::folder, "/var/cache/PackageKit",
     true},
    {"downloads.fwupd", Group::systemDownloads, Method::folder, "/var/cache/fwupd", true},
    {"appData.config", Group::appData, Method::folder, "~/.config"},
    {"appData.share", Group::appData, Method::folder, "~/.local/share"},
    {"appData.state", Group::appData, Method::folder, "~/.local/state"},
    {"appData.flatpakConfig", Group::appData, Method::folder, "~/.var/app/*/config"},
    {"appData.flatpakData", Group::appData, Method::folder, "~/.var/app/*/data"},
    {"appData.snap", Group::appData, Method::folder, "~/snap/*/common"},
    {"system.usr", Group::system, Method::folder, "/usr", true},
    {"system.etc", Group::system, Method::folder, "/etc", true},
    {"system.opt", Group::system, Method::folder, "/opt", true},
    {"system.kernel", Group::system, Method::runningKernel, "/boot", true},
    {"applications.flatpak", Group::applications, Method::folder, "/var/lib/flatpak"},
    {"applications.flatpakUser", Group::applications, Method::folder, "~/.local/share/flatpak"},
    {"applications.snap", Group::applications, Method::folder, "/var/lib/snapd/snaps", true},
    {"applications.appImages", Group::applications, Method::appImages, "~/Applications"},
    {"containers.docker", Group::containersAndVMs, Method::folder, "/var/lib/docker", true},
    {"containers.libvirt", Group::containersAndVMs, Method::folder, "/var/lib/libvirt/images",
     true},
    {"containers.podman", Group::containersAndVMs, Method::folder, "/var/lib/containers", true},
    {"containers.podmanUser", Group::containersAndVMs, Method::folder,
     "~/.local/share/containers"},
    {"containers.boxes", Group::containersAndVMs, Method::folder,
     "~/.local/share/gnome-boxes/images"},
    // Measured last, from what every other place and the homes leave.
    {"elsewhere.folders", Group::elsewhere, Method::rest, "/"},
}};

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

// The rest of a file system: every entry below `start` on start's file system
// that is neither at nor inside one of `taken`, each a piece measured whole,
// except that a folder holding something taken is entered and its entries
// taken the same way (its files are then pieces of their own). Links are never
// followed and no other file system is entered. An entry that cannot be
// examined is an incomplete piece of 0 bytes, one gone since its folder was
// listed nothing; a start that cannot be listed gives its errno. Throws
// CancellationError when `stop` is requested.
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
