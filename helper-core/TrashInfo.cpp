/*
 * Writes and reads the small text record that goes with a trashed item: a "[Trash Info]" group
 * holding a percent-encoded Path and a DeletionDate. For writing, contents joins the results of
 * percentEncoded and deletionDateText. For reading, pathValue takes the raw values from
 * groupValues, decodes the first one and refuses paths that could name another place. The
 * functions share no state, and bad input gives an empty optional or an empty list.
 */
#include "helper-core/TrashInfo.h"

#include "support/HexDigit.h"

#include <cmath>
#include <ctime>
#include <fmt/format.h>

namespace korvane::TrashInfo {

namespace {

// '%' must stay out of this set: a literal one is written as "%25", so percentDecoded gives back
// the exact bytes. Spaces and line breaks are escaped too, so a path stays on one line and
// trimming cannot shorten it.
bool isUnescaped(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    switch (c) {
    case '/':
    case '-':
    case '_':
    case '.':
    case '!':
    case '~':
    case '*':
    case '\'':
    case '(':
    case ')':
        return true;
    default:
        return false;
    }
}

std::string_view trimmed(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.remove_suffix(1);
    }
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        line.remove_prefix(1);
    }
    return line;
}

// A "." or ".." component: a record names the item's place, and with one
// of these the path could point anywhere, above the place's folder too.
bool hasDotComponent(std::string_view path)
{
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view component = path.substr(0, slash);
        // Whole components are compared, so "a/../b" is caught while "..." and "..a" pass.
        if (component == "." || component == "..") {
            return true;
        }
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    }
    return false;
}

} // namespace

std::string recordName(std::string_view trashName)
{
    return std::string(trashName) + ".trashinfo";
}

std::string percentEncoded(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(bytes.size());
    for (const char byte : bytes) {
        // Where char is signed, a byte such as 0xC3 would be negative and index outside digits;
        // unsigned, it gives "%C3".
        const auto c = static_cast<unsigned char>(byte);
        if (isUnescaped(c)) {
            result.push_back(byte);
        } else {
            result.push_back('%');
            result.push_back(digits[c >> 4]);
            result.push_back(digits[c & 0x0F]);
        }
    }
    return result;
}

std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result.push_back(text[i]);
            continue;
        }
        // Both digits must exist: "%4" is refused (0 + 2 >= 2), "%41" goes on (2 < 3) and becomes
        // 4 * 16 + 1 = 65, "A".
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexDigitValue(text[i + 1]);
        const int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        result.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return result;
}

std::string deletionDateText(Date date)
{
    // Rounds down before 1970 as well: -0.5 becomes -1, where a plain cast would give 0.
    const double seconds = std::floor(date.secondsSince1970);
    // Dates outside what time_t and a four-digit year hold are not moments a
    // clean-up happens at; they are written as the epoch rather than wrapped.
    const std::time_t time =
        std::isfinite(seconds) && seconds > -62135596800.0 && seconds < 253402300800.0
            ? static_cast<std::time_t>(seconds)
            : 0;
    // The text is in local time and carries no zone, so it depends on the time zone of the
    // process.
    std::tm local{};
    ::localtime_r(&time, &local);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", local.tm_year + 1900,
                       local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

std::string contents(std::string_view pathValue, Date deletionDate)
{
    return "[Trash Info]\nPath=" + percentEncoded(pathValue) +
           "\nDeletionDate=" + deletionDateText(deletionDate) + "\n";
}

std::optional<std::string> pathValue(std::string_view contents)
{
    // When Path is repeated, the first one counts. The checks run on the decoded text, so "%2E%2E"
    // is refused just like "..".
    const auto values = groupValues(contents, "Path");
    if (values.empty()) {
        return std::nullopt;
    }
    // A NUL, written or escaped as %00, would end the path early for every
    // system call and name another place than the one recorded.
    auto path = percentDecoded(values.front());
    if (path &&
        (path->empty() || path->find('\0') != std::string::npos || hasDotComponent(*path))) {
        return std::nullopt;
    }
    return path;
}

// The returned views point into the caller's text, which must outlive them. Values come back in
// file order and still encoded.
std::vector<std::string_view> groupValues(std::string_view contents, std::string_view key)
{
    std::vector<std::string_view> values;
    bool inGroup = false;
    while (!contents.empty()) {
        const std::size_t end = contents.find('\n');
        const std::string_view line =
            trimmed(end == std::string_view::npos ? contents : contents.substr(0, end));
        contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
        if (line.starts_with('[')) {
            // Any other header ends the group, so a Path below it is ignored.
            inGroup = line == "[Trash Info]";
            continue;
        }
        // Only the first "=" splits the line, so a value may contain more of them.
        const std::size_t equals = line.find('=');
        if (inGroup && equals != std::string_view::npos &&
            trimmed(line.substr(0, equals)) == key) {
            values.push_back(trimmed(line.substr(equals + 1)));
        }
    }
    return values;
}

} // namespace korvane::TrashInfo
