#pragma once

// Titles placed inside sentences: "Removing application caches should
// recover ...".

#include <span>
#include <string>
#include <string_view>

namespace korvane {

// `text` made fit to stand inside a sentence of the language `languageCode`:
// the first character lower-cased, unless
//   - the language keeps the letter case of nouns (German and Japanese);
//   - the text is empty or does not begin with an upper-case character;
//   - its first word (the first piece between blanks) holds two or more
//     upper-case characters, as acronyms and names with inner capitals do;
//   - its first word is a product name that keeps its capital ("Xcode",
//     "Safari", "Docker", "Time", "iCloud", ... matched exactly).
// Upper case follows Unicode's case properties; lower-casing may give more
// than one character. Bytes that are not UTF-8 count as no letter.
std::string lowercasedForSentence(std::string_view text, std::string_view languageCode);
// The same rule with `keptWords` in place of the product names, for texts whose
// first word is never such a name (e.g. a title that follows its owner's name).
std::string lowercasedFirstLetter(std::string_view text, std::string_view languageCode,
                                  std::span<const std::string_view> keptWords);
// For the language of the installed texts (TextLanguage::code()).
std::string lowercasedForSentence(std::string_view text);

} // namespace korvane
