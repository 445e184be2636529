#include "system/LocalSnapshotInspector.h"

#include "platform/ToolRunning.h"
#include "support/TextLocale.h"
#include "system/ReadOnlyTool.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <memory>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace korvane {

namespace {

constexpr std::string_view timeMachinePrefix = "com.apple.TimeMachine.";
constexpr std::string_view updatePrefix = "com.apple.os.update-";

// The lines of `text` split at LF, VT, FF, CR, CR LF, NEL, LS and PS (the
// last three as UTF-8), empty lines dropped.
std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> result;
    std::size_t start = 0;
    std::size_t at = 0;
    const auto cut = [&](std::size_t end, std::size_t breakLength) {
        if (end > start) {
            result.push_back(text.substr(start, end - start));
        }
        at = end + breakLength;
        start = at;
    };
    while (at < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c == '\n' || c == '\v' || c == '\f') {
            cut(at, 1);
        } else if (c == '\r') {
            cut(at, at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1);
        } else if (c == 0xC2 && at + 1 < text.size() &&
                   static_cast<unsigned char>(text[at + 1]) == 0x85) {
            cut(at, 2);
        } else if (c == 0xE2 && at + 2 < text.size() &&
                   static_cast<unsigned char>(text[at + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[at + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[at + 2]) == 0xA9)) {
            cut(at, 3);
        } else {
            ++at;
        }
    }
    cut(text.size(), 0);
    return result;
}

// The length of the horizontal white space (tab or a space separator of any
// width, as UTF-8) at the start of `text`, or 0.
std::size_t spaceAtStart(std::string_view text)
{
    static constexpr std::array<std::string_view, 17> spaces{"\t",           " ",
                                                             "\xC2\xA0",     "\xE1\x9A\x80",
                                                             "\xE2\x80\x80", "\xE2\x80\x81",
                                                             "\xE2\x80\x82", "\xE2\x80\x83",
                                                             "\xE2\x80\x84", "\xE2\x80\x85",
                                                             "\xE2\x80\x86", "\xE2\x80\x87",
                                                             "\xE2\x80\x88", "\xE2\x80\x89",
                                                             "\xE2\x80\x8A", "\xE2\x80\xAF",
                                                             "\xE3\x80\x80"};
    for (std::string_view space : spaces) {
        if (text.starts_with(space)) {
            return space.size();
        }
    }
    // U+205F MEDIUM MATHEMATICAL SPACE
    return text.starts_with("\xE2\x81\x9F") ? 3 : 0;
}

std::size_t spaceAtEnd(std::string_view text)
{
    // Every separator above is at most 3 bytes long.
    for (std::size_t length = 1; length <= std::min<std::size_t>(3, text.size()); ++length) {
        const std::string_view tail = text.substr(text.size() - length);
        if (spaceAtStart(tail) == length) {
            return length;
        }
    }
    return 0;
}

std::string_view trimmed(std::string_view text)
{
    while (const std::size_t length = spaceAtStart(text)) {
        text.remove_prefix(length);
    }
    while (const std::size_t length = spaceAtEnd(text)) {
        text.remove_suffix(length);
    }
    return text;
}

int digits(std::string_view text, std::size_t at, std::size_t count)
{
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// "yyyy-MM-dd-HHmmss" as a wall-clock time in `zone`; none for any other text
// or an impossible day or time.
std::optional<Date> snapshotDate(std::string_view text, const icu::TimeZone& zone)
{
    if (text.size() != 17 || text[4] != '-' || text[7] != '-' || text[10] != '-') {
        return std::nullopt;
    }
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 13, 2);
    const int second = digits(text, 15, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(zone, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // Not lenient: 31 February is refused rather than moved into March.
    calendar.setLenient(false);
    calendar.clear();
    calendar.set(year, month - 1, day, hour, minute, second);
    const UDate milliseconds = calendar.getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return Date::fromSecondsSince1970(milliseconds / 1000.0);
}

std::string withoutLocalMarks(std::string_view text)
{
    constexpr std::string_view mark = ".local";
    std::string result;
    result.reserve(text.size());
    while (!text.empty()) {
        if (text.starts_with(mark)) {
            text.remove_prefix(mark.size());
        } else {
            result.push_back(text.front());
            text.remove_prefix(1);
        }
    }
    return result;
}

LocalSnapshotInfo unread()
{
    LocalSnapshotInfo info;
    info.readSucceeded = false;
    return info;
}

} // namespace

LocalSnapshotInspector::LocalSnapshotInspector(const platform::ToolRunning& tools,
                                               std::optional<std::string> timeZoneIdentifier)
    : m_tools(&tools)
    , m_timeZoneIdentifier(std::move(timeZoneIdentifier))
{
}

LocalSnapshotInfo LocalSnapshotInspector::read(std::stop_token stop) const
{
    return readWhereSupported(std::move(stop)).value_or(unread());
}

std::optional<LocalSnapshotInfo> LocalSnapshotInspector::readWhereSupported(std::stop_token stop) const
{
    const auto output = m_tools->run(ReadOnlyTool::listLocalSnapshots(),
                                     ReadOnlyTool::listLocalSnapshotsTimeout, std::move(stop));
    if (!output && output.error().kind == platform::ToolRunError::Kind::couldNotStart &&
        output.error().systemError == ENOENT) {
        return std::nullopt;
    }
    if (!output || !output->succeeded()) {
        return unread();
    }
    return parse(output->standardOutput,
                 m_timeZoneIdentifier.value_or(TextLocale::current().timeZoneIdentifier));
}

LocalSnapshotInfo LocalSnapshotInspector::parse(std::string_view listing,
                                                const std::string& timeZoneIdentifier)
{
    const std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZoneIdentifier)));
    LocalSnapshotInfo info;
    info.readSucceeded = true;
    for (std::string_view line : lines(listing)) {
        line = trimmed(line);
        if (line.starts_with(timeMachinePrefix)) {
            line.remove_prefix(timeMachinePrefix.size());
            if (auto date = snapshotDate(withoutLocalMarks(line), *zone)) {
                info.timeMachineSnapshotDates.push_back(*date);
            }
        } else if (line.starts_with(updatePrefix)) {
            ++info.systemUpdateSnapshotCount;
            if (line.ends_with("MSUPrepareUpdate")) {
                info.isPreparingUpdate = true;
            }
        }
    }
    std::sort(info.timeMachineSnapshotDates.begin(), info.timeMachineSnapshotDates.end());
    return info;
}

} // namespace korvane
