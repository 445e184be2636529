#include "inventory/internal/PathText.h"

#include "paths/PathText.h"
#include "platform/RealPath.h"
#include "support/LosslessText.h"

#include <climits>
#include <cstdlib>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <vector>

namespace korvane::internal {

std::string standardisedPath(std::string_view path)
{
    std::vector<std::string_view> components;
    std::size_t position = 0;
    while (position <= path.size()) {
        const std::size_t end = std::min(path.find('/', position), path.size());
        const std::string_view component = path.substr(position, end - position);
        if (component == "..") {
            if (!components.empty()) {
                components.pop_back();
            }
        } else if (!component.empty() && component != ".") {
            components.push_back(component);
        }
        position = end + 1;
    }
    std::string result;
    for (std::string_view component : components) {
        result += '/';
        result += component;
    }
    return result.empty() ? "/" : result;
}

std::string resolvedPath(const std::string& path)
{
    return platform::realPath(path).value_or(path);
}

std::string_view pathExtension(std::string_view path)
{
    const std::string_view name = lastPathComponent(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return {};
    }
    return name.substr(dot + 1);
}

std::string_view nameWithoutExtension(std::string_view path)
{
    const std::string_view name = lastPathComponent(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return name;
    }
    return name.substr(0, dot);
}

std::string lowercasedAscii(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

std::string lowercased(std::string_view text)
{
    if (!isValidUtf8(text) || text.size() > INT32_MAX) {
        return lowercasedAscii(text);
    }
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    std::string result;
    unicode.toLower(icu::Locale::getRoot()).toUTF8String(result);
    return result;
}

} // namespace korvane::internal
