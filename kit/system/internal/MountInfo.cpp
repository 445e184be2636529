#include "system/internal/MountInfo.h"

#include <charconv>
#include <sys/sysmacros.h>

namespace korvane::internal {

namespace {

// mountinfo writes space, tab, newline and backslash as "\" and three octal
// digits.
std::string decoded(std::string_view field)
{
    std::string text;
    text.reserve(field.size());
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            text.push_back(static_cast<char>(((field[i + 1] - '0') << 6) |
                                             ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            text.push_back(field[i]);
        }
    }
    return text;
}

std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> result;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(' ', at);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(line.find(' ', start), line.size());
        result.push_back(line.substr(start, end - start));
        at = end;
    }
    return result;
}

bool number(std::string_view text, unsigned& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

} // namespace

std::vector<MountInfoEntry> parseMountInfoEntries(std::string_view text)
{
    std::vector<MountInfoEntry> entries;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const auto parts = fields(text.substr(at, end - at));
        at = end + 1;
        // id, parent, major:minor, root, mount point, options, optional
        // fields..., "-", type, source, super options.
        std::size_t separator = 6;
        while (separator < parts.size() && parts[separator] != "-") {
            ++separator;
        }
        if (parts.size() < 7 || separator + 2 >= parts.size()) {
            continue;
        }
        const std::size_t colon = parts[2].find(':');
        unsigned major = 0;
        unsigned minor = 0;
        if (colon == std::string_view::npos || !number(parts[2].substr(0, colon), major) ||
            !number(parts[2].substr(colon + 1), minor)) {
            continue;
        }
        std::string mountPoint = decoded(parts[4]);
        if (!mountPoint.starts_with('/')) {
            continue;
        }
        entries.push_back(MountInfoEntry{static_cast<std::uint64_t>(makedev(major, minor)),
                                         std::move(mountPoint), decoded(parts[separator + 1]),
                                         decoded(parts[separator + 2])});
    }
    return entries;
}

} // namespace korvane::internal
