#pragma once

// The language the kit's texts are shown in, and the list texts built from
// its strings catalogue.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korvane::TextLanguage {

// The language of the installed text catalogue ("de", "pt-BR"); "en" when no
// catalogue is installed or it names no language.
std::string code();

// Whether a title put inside a sentence may have its first word lower-cased:
// false for German and Japanese (code beginning with "de" or "ja"), whose
// nouns keep their letter case or have none, true otherwise.
bool lowercasesCommonNouns(std::string_view languageCode);
bool lowercasesCommonNouns(); // for code()

// The natural list: "" for none, the name for one, else "Photos, Mail and
// Messages" from the catalogue's "%@ and %@" and "%@, %@". Names are inserted
// as they are, never read as patterns.
std::string pairList(std::span<const std::string> names);

// The names joined with the catalogue's "%@, %@" only: "Photos, Mail, Messages".
std::string nameList(std::span<const std::string> names);

// The names joined with " · "; when `more` is 1 or more, followed by the
// catalogue's "· and 3 more": "Photos · Mail · and 3 more".
std::string shortList(std::span<const std::string> names, std::int64_t more);

} // namespace korvane::TextLanguage
