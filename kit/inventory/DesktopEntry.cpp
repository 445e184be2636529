/*
 * Turns desktop entry text into a map of keys and answers what the entry runs. The readers build
 * on one another: launches() asks execArguments() for the program, which asks value() for Exec, so
 * a key with an empty value counts as absent in all three. Nothing is cached, so the Exec line is
 * split again on each call.
 */
#include "inventory/DesktopEntry.h"

#include "inventory/KeyFile.h"

#include <algorithm>

namespace korvane {

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text)
{
    auto file = KeyFile::parse(text, KeyFile::Keys::desktopEntry);
    if (!file || file->groups.front().name != "Desktop Entry") {
        return std::nullopt;
    }
    return DesktopEntry{std::move(file->groups.front().values)};
}

std::optional<std::string> DesktopEntry::value(std::string_view key) const
{
    const auto found = values.find(std::string(key));
    if (found == values.end() || found->second.empty()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::vector<std::string>> DesktopEntry::execArguments() const
{
    const auto exec = value("Exec");
    if (!exec) {
        return std::nullopt;
    }
    std::vector<std::string> arguments;
    std::string current;
    // Kept apart from `current` being empty so that a quoted empty string still counts: a "" b
    // gives three arguments, the second one empty.
    bool inArgument = false;
    bool quoted = false;
    const std::string& text = *exec;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\') {
                if (i + 1 == text.size()) {
                    return std::nullopt;
                }
                const char next = text[++i];
                if (next != '"' && next != '`' && next != '$' && next != '\\') {
                    return std::nullopt;
                }
                current += next;
            } else {
                current += c;
            }
        } else if (c == ' ' || c == '\t') {
            if (inArgument) {
                arguments.push_back(std::move(current));
                current.clear();
                inArgument = false;
            }
        } else if (c == '"') {
            // A quote may open in the middle of a word: a"b c"d is the one argument ab cd.
            quoted = true;
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (quoted) {
        return std::nullopt;
    }
    if (inArgument) {
        arguments.push_back(std::move(current));
    }
    if (arguments.empty()) {
        return std::nullopt;
    }
    return arguments;
}

bool DesktopEntry::launches(std::string_view path) const
{
    // Exec may begin with an empty quoted argument, which would otherwise equal an empty path.
    if (path.empty()) {
        return false;
    }
    if (value("TryExec") == path) {
        return true;
    }
    const auto arguments = execArguments();
    // front() needs no test for emptiness, as execArguments() gives none rather than an empty
    // list.
    return arguments && arguments->front() == path;
}

} // namespace korvane
