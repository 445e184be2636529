/*
 * Sorts one volume's facts into a drive kind by a chain of early returns: the first test that
 * holds decides, and facts tested further down no longer count.
 */
#include "drives/VolumeFacts.h"

#include <algorithm>
#include <cctype>

namespace korvane {

namespace {

// Takes `text` by value because it lowercases its own copy; `part` is compared as given, so
// callers pass it in lower case.
bool containsIgnoringCase(std::string text, std::string_view part)
{
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text.find(part) != std::string::npos;
}

} // namespace

std::optional<Drive::Kind> VolumeFacts::kind(const std::set<std::string>& timeMachineMounts) const
{
    std::string normalised = path;
    // The size test keeps "/" from becoming empty; "/media/TM/" becomes "/media/TM", the form the
    // exact lookup in timeMachineMounts needs.
    if (normalised.size() >= 2 && normalised.back() == '/') {
        normalised.pop_back();
    }
    if (isRootFileSystem || normalised == "/" || normalised == "/System/Volumes/Data") {
        return std::nullopt;
    }
    if (!isLocal) {
        return Drive::Kind::network;
    }
    if (timeMachineMounts.contains(normalised) || hasBackupsFolder) {
        return Drive::Kind::timeMachine;
    }
    if (deviceProtocol && (containsIgnoringCase(*deviceProtocol, "disk image") ||
                           containsIgnoringCase(*deviceProtocol, "virtual"))) {
        return Drive::Kind::diskImage;
    }
    if (isReadOnly) {
        return Drive::Kind::readOnly;
    }
    if (isBrowsable) {
        return normalised.starts_with("/System/Volumes/") ? std::nullopt
                                                          : std::optional(Drive::Kind::external);
    }
    return std::nullopt;
}

} // namespace korvane
