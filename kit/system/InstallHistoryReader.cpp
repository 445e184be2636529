#include "system/InstallHistoryReader.h"

#include "platform/PropertyList.h"
#include "support/TextCompare.h"

#include <algorithm>
#include <set>

namespace korvane {

namespace {

// `text` without its first `count` characters (UTF-8 sequences), or empty
// when it has no more.
std::string droppingCharacters(const std::string& text, std::size_t count)
{
    std::size_t at = 0;
    for (std::size_t character = 0; character < count && at < text.size(); ++character) {
        ++at;
        // Continuation bytes belong to the character just begun.
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
            ++at;
        }
    }
    return text.substr(at);
}

bool namesSecurityOrBackgroundUpdate(const std::string& displayName)
{
    const std::string folded = TextCompare::caseFolded(displayName);
    return folded.find("security") != std::string::npos ||
           folded.find("background") != std::string::npos;
}

} // namespace

std::vector<OSUpdateRecord> InstallHistoryReader::records() const
{
    const auto list = platform::readPropertyList(path);
    if (!list) {
        return {};
    }
    const auto* entries = list->arrayValue();
    if (!entries) {
        return {};
    }
    // Every entry must be a dictionary, as the file's shape demands; one that
    // is not makes the whole list untrustworthy.
    if (!std::all_of(entries->begin(), entries->end(),
                     [](const auto& entry) { return entry.dictionaryValue() != nullptr; })) {
        return {};
    }

    std::vector<OSUpdateRecord> records;
    std::set<std::string> versionsTaken;
    for (const auto& entry : *entries) {
        const auto displayName = entry.stringFor("displayName");
        if (!displayName || !displayName->starts_with("macOS")) {
            continue;
        }
        const auto* dateValue = entry.find("date");
        const auto date = dateValue ? dateValue->dateValue() : std::nullopt;
        if (!date || namesSecurityOrBackgroundUpdate(*displayName)) {
            continue;
        }
        std::string version =
            entry.stringFor("displayVersion").value_or(droppingCharacters(*displayName, 6));
        if (version.empty() || !versionsTaken.insert(version).second) {
            continue;
        }
        records.push_back(OSUpdateRecord{*date, version, "macOS " + version});
    }
    std::stable_sort(
        records.begin(), records.end(),
        [](const OSUpdateRecord& a, const OSUpdateRecord& b) { return a.date < b.date; });
    return records;
}

} // namespace korvane
