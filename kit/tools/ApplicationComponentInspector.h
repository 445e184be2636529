#pragma once

// What uninstalling an application's bundle and data leaves behind: system,
// network and kernel extensions, privileged helper tools, launchd services,
// installer-package receipts and the vendor's own uninstaller. Only reads;
// every read failure is silent and the inspection completes with whatever
// it found.

#include "platform/PropertyList.h"
#include "platform/ToolRunning.h"
#include "records/ApplicationExternalComponent.h"
#include "records/InstalledApplication.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

class ApplicationComponentInspector {
public:
    // `libraryPath`: the system-wide Library ("/Library"). Without `tools`
    // no package receipts are looked up; the runner must outlive this value.
    ApplicationComponentInspector(std::string libraryPath, const platform::ToolRunning* tools)
        : m_library(std::move(libraryPath))
        , m_tools(tools)
    {
    }

    // In a fixed order: system, network and bundled kernel extensions, the
    // vendor's kernel extensions, helper tools, launch daemons then agents,
    // package identifiers, the vendor uninstaller. Blocks for the pkgutil run
    // (at most 10 seconds). None for an application image.
    std::vector<ApplicationExternalComponent>
    externalComponents(const InstalledApplication& application) const;

    // An application bundle beside the bundle whose name contains
    // "uninstall" and the application's name, else one inside its
    // Contents/Resources whose name contains "uninstall".
    std::optional<std::string> vendorUninstaller(const InstalledApplication& application) const;

    // The first two pieces of the identifier when it has three or more,
    // except "com.apple".
    static std::optional<std::string> vendorPrefix(const std::string& bundleIdentifier);

    // Whether the launchd property list at `plistPath` belongs to the
    // application: its name matches the vendor prefix, a program it starts
    // lies inside the bundle, or it names the application's identifier.
    static bool launchdJob(const std::string& plistPath, const InstalledApplication& application,
                           const std::optional<std::string>& vendorPrefix);

    // The "pkgid:" lines of `pkgutil --file-info` for the bundle.
    std::vector<std::string> packageIdentifiers(const InstalledApplication& application) const;

    // The entries of `folder` (hidden ones skipped) whose extension, lower
    // cased, is `extension`, as full paths in byte order; empty when the
    // folder cannot be listed. An empty `extension` takes every entry.
    static std::vector<std::string> contents(const std::string& folder, std::string_view extension);

private:
    std::string m_library;
    const platform::ToolRunning* m_tools = nullptr;
};

} // namespace korvane
