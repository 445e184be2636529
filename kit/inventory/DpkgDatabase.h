#pragma once

// The applications the system's package manager (dpkg) installed, as the
// desktop's menus show them: the desktop entries in /usr/share/applications,
// each with the installed package that owns it, read from dpkg's own
// records, never by running dpkg or apt:
//
//   /var/lib/dpkg/info/<package>[:<arch>].list   the files of each package
//   /var/lib/dpkg/status                         Status:, Version:, Installed-Size:
//
// All under a system root ("/" on a live system). Reads only; every call
// reads the disk again. Safe from any thread.

#include "inventory/DesktopEntry.h"
#include "paths/PathContext.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

class DpkgDatabase {
public:
    struct Package {
        std::string name;         // without the architecture
        std::string architecture; // "amd64", "all"
        std::optional<std::string> version;
        // Installed-Size, which dpkg keeps in KiB, in bytes (saturating);
        // none when absent or not a whole number.
        std::optional<std::int64_t> installedBytes;

        bool operator==(const Package&) const = default;
    };

    struct DesktopApplication {
        std::string entryPath; // <root>/usr/share/applications/<id>.desktop
        std::string desktopID; // the file name without ".desktop"
        DesktopEntry entry;
        Package package;

        bool operator==(const DesktopApplication&) const = default;
    };

    explicit DpkgDatabase(std::string systemRoot);

    // The database under the context's system root.
    static DpkgDatabase standard(const PathContext& context);

    // Each desktop entry of /usr/share/applications that the menus show
    // (an application, neither NoDisplay nor Hidden) and that an installed
    // package ("install ok installed") owns, in the order of the entries'
    // names. Entries no installed package owns are left out: nothing is
    // known of their size or how to remove them.
    std::vector<DesktopApplication> desktopApplications() const;

    // `applications` with one entry per package, the one that stands for
    // it (a package may install several: "BleachBit" and "BleachBit (as
    // root)"): the first that internal::standsForPackageBefore() puts
    // first, the order of `applications` breaking ties. Kept in the order of
    // the chosen entries.
    static std::vector<DesktopApplication>
    onePerPackage(std::vector<DesktopApplication> applications);

    // Which package's file list names each of `paths` (absolute paths as
    // the system spells them: "/opt/google/chrome/chrome"), by the list's
    // name without ".list" ("google-chrome-stable", "libc6:amd64"). On a
    // system whose /bin is a link into /usr, a list's "/bin/sh" names
    // "/usr/bin/sh" as well, as the kernel resolves a program's path. A path
    // no list names is left out; so is every path when the lists can't be
    // read.
    std::map<std::string, std::string> packagesOwning(const std::set<std::string>& paths) const;

    // The packages of a dpkg status text whose status is installed, in the
    // text's order; a paragraph without a plain name and architecture is
    // passed over.
    static std::vector<Package> installedPackages(std::string_view statusText);

private:
    std::string m_root;
};

} // namespace korvane
