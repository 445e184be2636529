#pragma once

// User-visible texts.
//
// Every text a person reads goes through localized(): the key is the English
// text, with "%@" for each inserted text and "%lld" for each inserted whole
// number, and the English text is also the default. A translator comment goes
// with every call; it is for the strings catalogue, not shown.
//
// What is shown comes from up to two catalogues installed at start-up: a
// translator's catalogue for another language, then the platform's wording
// (English texts that name what this platform has: "Show in Files" where the
// design says "Reveal in Finder"). A text neither has is shown as written.
// Keys stay the design's English texts, so stored records never change with
// the wording.

#include "support/Json.h"

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace korvane {

// A value inserted into a pattern: a text for "%@", a whole number for "%lld".
using TextArgument = std::variant<std::string, std::int64_t>;

// Fills the placeholders of `pattern` in order: "%@" takes a text, "%lld" (or
// "%d", "%ld") a whole number; "%1$@" and "%2$lld" name an argument by position;
// "%%" is a percent sign. A placeholder without a matching argument stays as it
// is, so a bad translation shows wrongly rather than crashing.
std::string formatText(std::string_view pattern, std::span<const TextArgument> arguments);
inline std::string formatText(std::string_view pattern,
                              std::initializer_list<TextArgument> arguments = {})
{
    return formatText(pattern, std::span<const TextArgument>(arguments.begin(), arguments.size()));
}

// Translations for one language: tables of key → text, the default table named
// "Localizable". A plural entry maps ICU plural categories ("zero", "one",
// "two", "few", "many", "other") to texts.
class TextCatalogue {
public:
    struct Entry {
        std::string text;                          // the text, or the "other" form
        std::map<std::string, std::string> plural; // empty unless a plural entry
    };

    TextCatalogue(std::string languageCode,
                  std::map<std::string, std::map<std::string, Entry>> tables);

    // Reads {"table": {"key": "text" | {"one": "...", "other": "..."}}}.
    static std::expected<TextCatalogue, DecodingError> fromJsonText(std::string languageCode,
                                                                    std::string_view text);

    const std::string& languageCode() const { return m_languageCode; }
    const Entry* find(std::string_view table, std::string_view key) const;

private:
    std::string m_languageCode;
    std::map<std::string, std::map<std::string, Entry>, std::less<>> m_tables;
};

inline constexpr std::string_view defaultTextTable = "Localizable";

// Installs the catalogue used by every later lookup (none: English). Safe to
// call from any thread; lookups already running finish with the old one.
void installTextCatalogue(std::shared_ptr<const TextCatalogue> catalogue);
std::shared_ptr<const TextCatalogue> installedTextCatalogue();

// Installs the platform's wording, consulted after the translator catalogue
// and before the design's text (none: the design's text). It is English: its
// plural entries follow the English rules whatever catalogue is installed.
// Safe to call from any thread.
void installTextWording(std::shared_ptr<const TextCatalogue> wording);
std::shared_ptr<const TextCatalogue> installedTextWording();

// The shown text of `key` in `table` when a catalogue has one: the translator
// catalogue's, else the wording's; none when neither has the key.
std::optional<std::string> catalogueText(std::string_view table, std::string_view key);

// The language of the shown texts: the installed catalogue's, else "en".
std::string textLanguageCode();

std::string localized(std::string_view text, std::string_view comment);
std::string localized(std::string_view pattern, std::string_view comment,
                      std::initializer_list<TextArgument> arguments);
// A text whose catalogue key is a dotted name ("map.sentence.grew") rather
// than its English text, where one English pattern must be free to read
// differently in other languages: the installed catalogue's text for `key` in
// the default table, filled with `arguments`; `englishPattern` filled with
// them when the catalogue has no such key.
std::string localizedWithKey(std::string_view key, std::string_view englishPattern,
                             std::string_view comment,
                             std::initializer_list<TextArgument> arguments = {});
// A text looked up in a named table, e.g. the recipes' "Rules".
std::string localizedInTable(std::string_view table, std::string_view text);

// A text with a count: `one` when the language's plural rule says "one" for
// `count`, else `other` (in English, 1 takes `one`). The catalogue key is
// `other`. The count is the first argument of the pattern, `arguments` follow
// (use "%2$@"-style positions when a text comes first).
std::string localizedPlural(std::string_view one, std::string_view other, std::int64_t count,
                            std::string_view comment,
                            std::initializer_list<TextArgument> arguments = {});

} // namespace korvane
