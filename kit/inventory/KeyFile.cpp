#include "inventory/KeyFile.h"

#include "support/LosslessText.h"

#include <algorithm>

namespace korvane {

namespace {

bool isDesktopKeyCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool isControl(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

bool isGlibKeyCharacter(char c)
{
    return c != '=' && c != '[' && c != ']' && !isControl(c);
}

bool isLocaleCharacter(char c)
{
    return isDesktopKeyCharacter(c) || c == '_' || c == '.' || c == '@';
}

// "Key" or "Key[locale]", the key's characters as `keys` allows them.
bool isKey(std::string_view key, KeyFile::Keys keys)
{
    const std::size_t bracket = key.find('[');
    const std::string_view base = key.substr(0, bracket);
    const auto baseCharacter =
        keys == KeyFile::Keys::desktopEntry ? isDesktopKeyCharacter : isGlibKeyCharacter;
    if (base.empty() || !std::all_of(base.begin(), base.end(), baseCharacter)) {
        return false;
    }
    if (bracket == std::string_view::npos) {
        return true;
    }
    const std::string_view locale = key.substr(bracket + 1);
    return locale.size() >= 2 && locale.back() == ']' &&
           std::all_of(locale.begin(), locale.end() - 1, isLocaleCharacter);
}

// "[name]": a name of anything but "[", "]" and control characters.
std::optional<std::string_view> headerName(std::string_view content)
{
    if (content.size() < 3 || content.front() != '[' || content.back() != ']') {
        return std::nullopt;
    }
    const std::string_view name = content.substr(1, content.size() - 2);
    if (name.find_first_of("[]") != std::string_view::npos ||
        std::any_of(name.begin(), name.end(), isControl)) {
        return std::nullopt;
    }
    return name;
}

std::string_view trimmedSpaces(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The value with its escapes resolved; an unknown escape keeps both
// characters, as readers of these files do.
std::string unescaped(std::string_view value)
{
    std::string result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            result += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's': result += ' '; break;
        case 'n': result += '\n'; break;
        case 't': result += '\t'; break;
        case 'r': result += '\r'; break;
        case '\\': result += '\\'; break;
        case ';': result += "\\;"; break; // list separators stay escaped for list readers
        default:
            result += '\\';
            result += value[i];
        }
    }
    return result;
}

} // namespace

std::optional<KeyFile> KeyFile::parse(std::string_view text, Keys keys)
{
    if (text.size() > maximumBytes || text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    KeyFile file;
    // The group the next keys go to: none before the first header and
    // under a header that is not well formed.
    std::optional<std::size_t> current;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::string_view content = trimmedSpaces(line);
        if (content.empty() || content.front() == '#') {
            continue;
        }
        const bool readable = isValidUtf8(content);
        if (content.front() == '[') {
            current.reset();
            const auto name = readable ? headerName(content) : std::nullopt;
            if (!name) {
                continue;
            }
            const auto known = std::ranges::find(file.groups, *name, &Group::name);
            current = static_cast<std::size_t>(known - file.groups.begin());
            if (known == file.groups.end()) {
                file.groups.push_back(Group{std::string(*name), {}});
            }
            continue;
        }
        const std::size_t equals = content.find('=');
        if (!readable || !current || equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = trimmedSpaces(content.substr(0, equals));
        if (!isKey(key, keys)) {
            continue;
        }
        const std::string_view value = trimmedSpaces(content.substr(equals + 1));
        file.groups[*current].values.insert_or_assign(std::string(key), unescaped(value));
    }
    if (file.groups.empty()) {
        return std::nullopt;
    }
    return file;
}

const KeyFile::Group* KeyFile::group(std::string_view name) const
{
    const auto found = std::ranges::find(groups, name, &Group::name);
    return found == groups.end() ? nullptr : &*found;
}

std::optional<std::string> KeyFile::Group::value(std::string_view key) const
{
    const auto found = values.find(std::string(key));
    if (found == values.end() || found->second.empty()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace korvane
