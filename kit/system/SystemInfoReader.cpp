#include "system/SystemInfoReader.h"

#include "platform/TextFile.h"

#include <charconv>
#include <map>

namespace korvane {

namespace {

std::map<std::string, std::string> readOSRelease(const SystemInfoReader::Sources& sources)
{
    auto text = platform::readTextFile(sources.osRelease);
    if (!text) {
        text = platform::readTextFile(sources.fallbackOSRelease);
    }
    return text ? platform::assignmentFields(*text) : std::map<std::string, std::string>{};
}

std::string trimmedLine(std::string_view text)
{
    const std::size_t end = std::min(text.find('\n'), text.size());
    text = text.substr(0, end);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

} // namespace

SystemInfo SystemInfoReader::read() const
{
    const auto release = readOSRelease(sources);
    auto field = [&release](const char* key) -> std::string {
        const auto found = release.find(key);
        return found == release.end() ? std::string() : found->second;
    };

    // This system is not macOS: it has no macOS release to compare recipes
    // with, and shows the distribution as os-release names it.
    SystemInfo info;
    info.osVersion = field("VERSION_ID");
    info.distributionName = field("NAME");
    if (info.distributionName->empty()) {
        info.distributionName = "Linux"; // os-release's own default
    }

    if (const auto build = release.find("BUILD_ID");
        build != release.end() && !build->second.empty()) {
        info.osBuild = build->second;
    } else if (const auto kernel = platform::readTextFile(sources.kernelRelease);
               kernel && !trimmedLine(*kernel).empty()) {
        info.osBuild = trimmedLine(*kernel);
    } else {
        info.osBuild = "unknown";
    }
    info.isAppleSilicon = isAppleSilicon();
    return info;
}

bool SystemInfoReader::isAppleSilicon() const
{
    // The list holds NUL-terminated entries, most specific first:
    // "apple,j314s\0apple,t6000\0apple,arm-platform\0".
    const auto compatible = platform::readTextFile(sources.deviceTreeCompatible, 64 * 1024);
    if (!compatible) {
        return false;
    }
    std::string_view entries = *compatible;
    while (!entries.empty()) {
        const std::size_t end = std::min(entries.find('\0'), entries.size());
        if (entries.substr(0, end).starts_with("apple,")) {
            return true;
        }
        entries = end < entries.size() ? entries.substr(end + 1) : std::string_view{};
    }
    return false;
}

std::optional<Date> SystemInfoReader::bootTime() const
{
    const auto stat = platform::readTextFile(sources.procStat, 4 << 20);
    if (!stat) {
        return std::nullopt;
    }
    std::string_view text = *stat;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.starts_with("btime ")) {
            continue;
        }
        std::string_view value = line.substr(6);
        while (!value.empty() && value.front() == ' ') {
            value.remove_prefix(1);
        }
        while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) {
            value.remove_suffix(1);
        }
        std::int64_t seconds = 0;
        const auto [stop, error] =
            std::from_chars(value.data(), value.data() + value.size(), seconds);
        if (value.empty() || error != std::errc() || stop != value.data() + value.size() ||
            seconds <= 0) {
            return std::nullopt;
        }
        return Date::fromSecondsSince1970(static_cast<double>(seconds));
    }
    return std::nullopt;
}

} // namespace korvane
