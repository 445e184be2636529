#include "text/TextLanguage.h"

#include "support/Localized.h"

namespace korvane::TextLanguage {

namespace {

// "%@, %@" holding `name` and the rest of the list.
std::string nameThenRest(const std::string& name, const std::string& rest)
{
    return localized("%@, %@",
                     "A name followed by the rest of a list, e.g. Photos, Mail and Messages",
                     {name, rest});
}

} // namespace

std::string code()
{
    std::string language = textLanguageCode();
    return language.empty() ? std::string("en") : language;
}

bool lowercasesCommonNouns(std::string_view languageCode)
{
    return !languageCode.starts_with("de") && !languageCode.starts_with("ja");
}

bool lowercasesCommonNouns()
{
    return lowercasesCommonNouns(code());
}

std::string pairList(std::span<const std::string> names)
{
    if (names.empty()) {
        return {};
    }
    if (names.size() == 1) {
        return names.front();
    }
    std::string text =
        localized("%@ and %@", "The last two names of a list, e.g. Mail and Messages",
                  {names[names.size() - 2], names.back()});
    for (std::size_t i = names.size() - 2; i-- > 0;) {
        text = nameThenRest(names[i], text);
    }
    return text;
}

std::string nameList(std::span<const std::string> names)
{
    if (names.empty()) {
        return {};
    }
    std::string text = names.back();
    for (std::size_t i = names.size() - 1; i-- > 0;) {
        text = nameThenRest(names[i], text);
    }
    return text;
}

std::string shortList(std::span<const std::string> names, std::int64_t more)
{
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            joined += " \u00b7 ";
        }
        joined += names[i];
    }
    if (more < 1) {
        return joined;
    }
    return localized("%@ \u00b7 and %lld more",
                     "A short list of changes and how many more aren't shown", {joined, more});
}

} // namespace korvane::TextLanguage
