#include "inventory/AppNameLookup.h"

#include "inventory/ApplicationBundleFinder.h"
#include "inventory/internal/PathText.h"
#include "paths/PathContext.h"
#include "paths/PathText.h"
#include "platform/PropertyList.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace korvane {

namespace {

using internal::lowercased;
using internal::nameWithoutExtension;

// True when `prefix` is exactly ten characters, each an upper-case letter or
// a number: the shape of a developer team identifier.
bool isTeamIdentifier(std::string_view prefix)
{
    std::int32_t position = 0;
    const auto length = static_cast<std::int32_t>(prefix.size());
    int characters = 0;
    while (position < length) {
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(prefix.data()), position, length, c);
        if (c < 0) {
            return false;
        }
        const bool upperCase = u_hasBinaryProperty(c, UCHAR_UPPERCASE);
        const bool number = u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
        if ((!upperCase && !number) || ++characters > 10) {
            return false;
        }
    }
    return characters == 10;
}

} // namespace

AppNameLookup AppNameLookup::applicationsIn(const std::vector<std::string>& folders)
{
    AppNameLookup lookup;
    const ApplicationBundleFinder finder{folders, 3};
    for (const std::string& bundle : finder.applicationBundles().applications) {
        const auto info = platform::readPropertyList(bundle + "/Contents/Info.plist");
        if (!info || !info->dictionaryValue()) {
            continue;
        }
        const std::string fileName(nameWithoutExtension(bundle));
        const auto bundleName = info->stringFor("CFBundleName");
        const std::string displayName =
            info->stringFor("CFBundleDisplayName").value_or(bundleName.value_or(fileName));
        if (const auto identifier = info->stringFor("CFBundleIdentifier")) {
            lookup.byIdentifier.insert_or_assign(lowercased(*identifier), displayName);
        }
        for (const auto& alias : {bundleName, info->stringFor("CFBundleExecutable"),
                                  std::optional<std::string>(fileName)}) {
            if (alias) {
                lookup.byName.emplace(lowercased(*alias), displayName);
            }
        }
    }
    return lookup;
}

std::vector<std::string> AppNameLookup::standardFolders(const std::string& home)
{
    std::string homeApplications = trimmingTrailingSlashes(home);
    homeApplications += homeApplications == "/" ? "Applications" : "/Applications";
    return {"/Applications", "/Applications/Utilities", "/System/Applications",
            "/System/Applications/Utilities", homeApplications};
}

AppNameLookup AppNameLookup::readInstalled()
{
    return applicationsIn(standardFolders(PathContext::current().home));
}

std::optional<std::string> AppNameLookup::label(std::string_view folder) const
{
    std::vector<std::string_view> candidates{folder};
    const std::size_t dot = folder.find('.');
    if (dot != std::string_view::npos && isTeamIdentifier(folder.substr(0, dot))) {
        candidates.push_back(folder.substr(dot + 1));
    }
    const std::size_t withoutGroups = candidates.size();
    for (std::size_t i = 0; i < withoutGroups; ++i) {
        if (candidates[i].starts_with("group.")) {
            candidates.push_back(candidates[i].substr(6));
        }
    }
    std::optional<std::string> answer;
    for (std::string_view candidate : candidates) {
        if (const auto found = byIdentifier.find(lowercased(candidate));
            found != byIdentifier.end()) {
            answer = found->second;
            break;
        }
    }
    // A name is looked up only for the whole folder name, never for a
    // shortened candidate.
    if (!answer) {
        if (const auto found = byName.find(lowercased(folder)); found != byName.end()) {
            answer = found->second;
        }
    }
    if (answer && *answer == folder) {
        return std::nullopt;
    }
    return answer;
}

AppNameLookup::Cache::Cache(std::shared_ptr<const Clock> clock, std::function<AppNameLookup()> read)
    : m_clock(std::move(clock))
    , m_read(std::move(read))
{
}

AppNameLookup::Cache& AppNameLookup::Cache::shared()
{
    // A function-local static is made once even when first uses race.
    static Cache cache(std::make_shared<SystemClock>(), [] { return readInstalled(); });
    return cache;
}

std::shared_ptr<const AppNameLookup> AppNameLookup::Cache::current()
{
    std::lock_guard lock(m_lock);
    if (m_lookup && m_clock->now().secondsSince(m_readAt) < refreshSeconds) {
        return m_lookup;
    }
    m_lookup = std::make_shared<const AppNameLookup>(m_read());
    m_readAt = m_clock->now();
    return m_lookup;
}

std::shared_ptr<const AppNameLookup> AppNameLookup::installed()
{
    return Cache::shared().current();
}

} // namespace korvane
