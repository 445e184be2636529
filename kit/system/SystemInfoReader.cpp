#include "system/SystemInfoReader.h"

#include "platform/TextFile.h"

#include <array>
#include <charconv>
#include <map>

namespace korvane {

namespace {

// The value of an os-release line: quotes removed, and in double quotes the
// escapes \" \\ \$ \` resolved.
std::string unquoted(std::string_view value)
{
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        return std::string(value.substr(1, value.size() - 2));
    }
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
        std::string text;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) {
                ++i;
            }
            text.push_back(value[i]);
        }
        return text;
    }
    return std::string(value);
}

std::map<std::string, std::string> osReleaseFields(std::string_view text)
{
    std::map<std::string, std::string> fields;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        const std::size_t equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos ||
            equals == 0) {
            continue;
        }
        fields.insert_or_assign(std::string(line.substr(0, equals)),
                                unquoted(line.substr(equals + 1)));
    }
    return fields;
}

std::map<std::string, std::string> readOSRelease(const SystemInfoReader::Sources& sources)
{
    auto text = platform::readTextFile(sources.osRelease);
    if (!text) {
        text = platform::readTextFile(sources.fallbackOSRelease);
    }
    return text ? osReleaseFields(*text) : std::map<std::string, std::string>{};
}

// Up to three leading decimal numbers of a version text; reading stops at the
// first part that is not a whole number that fits.
std::array<int, 3> versionTriple(std::string_view text)
{
    std::array<int, 3> triple{0, 0, 0};
    for (std::size_t index = 0; index < triple.size() && !text.empty(); ++index) {
        const std::size_t dot = std::min(text.find('.'), text.size());
        const std::string_view part = text.substr(0, dot);
        int value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || error != std::errc() || end != part.data() + part.size() || value < 0) {
            break;
        }
        triple[index] = value;
        text = dot < text.size() ? text.substr(dot + 1) : std::string_view{};
    }
    return triple;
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
    const auto versionID = release.find("VERSION_ID");
    const auto triple = versionTriple(versionID == release.end() ? "" : versionID->second);

    SystemInfo info;
    info.osVersion = std::to_string(triple[0]) + "." + std::to_string(triple[1]);
    if (triple[2] > 0) {
        info.osVersion += "." + std::to_string(triple[2]);
    }
    info.majorVersion = triple[0];
    info.minorVersion = triple[1];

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
