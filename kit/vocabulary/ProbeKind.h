#pragma once

#include "support/EnumText.h"

#include <array>
#include <string_view>

namespace korvane {

// How a recipe is measured.
enum class ProbeKind {
    directorySize,
    agedChildren,
    simulatorRuntimes,
    simulatorDevices,
    localSnapshots,
    purgeable,
    unclassifiedRemainder,
    librarySurvey,
    // The places its templates name that no installed Flatpak application
    // uses: runtime folders (<installation>/runtime/<id>/<arch>/<branch>).
    unusedFlatpakRuntimes,
    // The places its templates name that are package files of a snap's
    // revision other than its current one (/var/lib/snapd/snaps).
    disabledSnapRevisions,
    // Like agedChildren, of the places its templates name that sit beside
    // their project's marker file (node_modules beside package.json, target
    // beside Cargo.toml, .venv beside a Python project's file).
    projectOutput,
};

template <> struct EnumRawValues<ProbeKind> {
    static constexpr std::array<std::string_view, 11> values{
        "directorySize",         "agedChildren",          "simulatorRuntimes",
        "simulatorDevices",      "localSnapshots",        "purgeable",
        "unclassifiedRemainder", "librarySurvey",         "unusedFlatpakRuntimes",
        "disabledSnapRevisions", "projectOutput"};
};

// The probes that measure the places their templates name (some of them):
// they take part in sharing places between recipes and need a path.
constexpr bool measuresNamedPlaces(ProbeKind probe)
{
    switch (probe) {
    case ProbeKind::directorySize:
    case ProbeKind::agedChildren:
    case ProbeKind::librarySurvey:
    case ProbeKind::unusedFlatpakRuntimes:
    case ProbeKind::disabledSnapRevisions:
    case ProbeKind::projectOutput:
        return true;
    case ProbeKind::simulatorRuntimes:
    case ProbeKind::simulatorDevices:
    case ProbeKind::localSnapshots:
    case ProbeKind::purgeable:
    case ProbeKind::unclassifiedRemainder:
        break;
    }
    return false;
}

// The probes that keep only places untouched for the recipe's minimum age.
constexpr bool isAgeBased(ProbeKind probe)
{
    return probe == ProbeKind::agedChildren || probe == ProbeKind::projectOutput;
}

} // namespace korvane
