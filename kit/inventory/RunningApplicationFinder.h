#pragma once

// The applications this user runs, each known by what the desktop knows it
// by, found among the processes of a process table:
//
//   - the unit a desktop starts an application in, named after the
//     application's desktop entry (systemd's desktop conventions):
//     "app-gnome-org.gnome.Maps-4242.scope", "app-org.kde.kate-1f2e.scope",
//     "app-flatpak-org.mozilla.firefox-4242.scope" (a Flatpak's id),
//     "app-gnome-firefox\x2desr@c0ffee.service", "app-firefox.service";
//   - a snap's unit "snap.<name>.<app>-<uuid>.scope": the snap's name;
//   - a Flatpak sandbox's "/.flatpak-info": the application id it names;
//   - the installed desktop entry that starts its executable: the entry's
//     TryExec or Exec program, through its links, is the executable; or it
//     is a wrapper script of the entry's Debian package that starts the
//     executable, which that package ships too and which lies in the
//     script's own folder or is named by the script (a folder of programs
//     many packages share, like /usr/bin, doesn't count);
//   - an application image: the identifier inside the image it runs
//     (AppImage: the APPIMAGE variable or the image mounted where its
//     program lies).
// A process may be known by several identifiers; each names an application
// with every process known by it.
//
// Entries are read from the system's folders (/usr/share/applications,
// /usr/local/share/applications) and the home's
// (.local/share/applications); the names of Flatpaks and snaps from their
// exported entries. An entry whose program belongs to another package than
// the entry (an interpreter, "flatpak run"), or is a known launcher or
// interpreter, starts nothing by its program.
//
// Reads the processes and entries anew on every call, the package lists
// only when they changed; safe from any thread.

#include "platform/ProcessTable.h"
#include "platform/ToolRunning.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class RunningApplicationFinder {
public:
    struct Application {
        std::string name; // the desktop entry's or the image's; empty when unknown
        std::vector<platform::ProcessIdentity> processes; // by process id
        bool operator==(const Application&) const = default;
    };

    struct Reading {
        std::map<std::string, Application> applications; // by identifier
        // False when not every process of this user could be read (the
        // table's reading was incomplete): an application not listed may
        // still run.
        bool complete = false;
        bool operator==(const Reading&) const = default;
    };

    // The desktop entries and the Debian package database are read under
    // `systemRoot` ("/" live), the home's entries under `home` (none when
    // empty); `tools` read the identifiers inside images (none: images are
    // not named).
    RunningApplicationFinder(std::shared_ptr<const platform::ProcessTable> processes,
                             std::string systemRoot, std::string home,
                             std::shared_ptr<const platform::ToolRunning> tools);

    Reading read() const;
    const platform::ProcessTable& processes() const { return *m_processes; }

    // The desktop entry id of an application unit's name (systemd's "\xNN"
    // escapes resolved); none for any other unit. A Flatpak's unit gives its
    // application id.
    static std::optional<std::string> desktopIDOfUnit(std::string_view unitName);
    // The snap's name of a snap's unit (an instance key "_<key>" dropped);
    // none for any other unit.
    static std::optional<std::string> snapOfUnit(std::string_view unitName);
    // The application id a "/.flatpak-info" names in its [Application] group.
    static std::optional<std::string> flatpakApplicationOfInfo(std::string_view text);

private:
    // The package each path belongs to (none: no package), from dpkg's file
    // lists, which are read only for paths not asked before while the lists
    // stay as they were: a quit's wait asks a few times a second.
    std::map<std::string, std::optional<std::string>>
    packagesOwning(const std::set<std::string>& paths) const;

    std::shared_ptr<const platform::ProcessTable> m_processes;
    std::string m_root; // empty for "/"
    std::string m_home;
    std::shared_ptr<const platform::ToolRunning> m_tools;
    mutable std::mutex m_ownersLock;
    // The lists' folder's modification time and what they said; guarded by
    // m_ownersLock.
    mutable std::pair<std::int64_t, std::int64_t> m_ownersChanged{-1, -1};
    mutable std::map<std::string, std::optional<std::string>> m_owners;
};

} // namespace korvane
