#include "text/SentenceText.h"

#include "text/TextLanguage.h"

#include <algorithm>
#include <array>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace korvane {

namespace {

// Names whose capital stays inside a sentence.
constexpr std::array<std::string_view, 42> keptNames{
    "Xcode",    "Spotify",     "Adobe",  "Safari",    "Mail",       "Messages", "Music",
    "Podcasts", "Homebrew",    "Docker", "Android",   "Apple",      "Google",   "Microsoft",
    "Brave",    "Firefox",     "Arc",    "Slack",     "Discord",    "Visual",   "JetBrains",
    "Gradle",   "Go",          "Cargo",  "Yarn",      "CocoaPods",  "Swift",    "SwiftUI",
    "OrbStack", "Colima",      "UTM",    "Parallels", "VirtualBox", "Time",     "Finder",
    "Siri",     "Translation", "iCloud", "iPhone",    "npm",        "pip",      "pnpm"};

bool isUppercase(UChar32 c)
{
    if (c < 0) {
        return false;
    }
    return u_hasBinaryProperty(c, UCHAR_UPPERCASE) || (u_toupper(c) == c && u_tolower(c) != c);
}

// The code point at `offset`, and the offset after it; a negative code point
// for a byte that begins no valid sequence.
UChar32 codePointAt(std::string_view text, std::size_t& offset)
{
    UChar32 c = 0;
    auto index = static_cast<int32_t>(offset);
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), index, static_cast<int32_t>(text.size()),
            c);
    offset = static_cast<std::size_t>(index);
    return c;
}

} // namespace

std::string lowercasedFirstLetter(std::string_view text, std::string_view languageCode,
                                  std::span<const std::string_view> keptWords)
{
    if (!TextLanguage::lowercasesCommonNouns(languageCode) || text.empty()) {
        return std::string(text);
    }
    std::size_t afterFirst = 0;
    const UChar32 first = codePointAt(text, afterFirst);
    if (!isUppercase(first)) {
        return std::string(text);
    }

    std::string_view word = text;
    while (word.starts_with(' ')) {
        word.remove_prefix(1);
    }
    word = word.substr(0, word.find(' '));
    int capitals = 0;
    for (std::size_t offset = 0; offset < word.size();) {
        if (isUppercase(codePointAt(word, offset))) {
            ++capitals;
        }
    }
    if (capitals >= 2 || std::ranges::find(keptWords, word) != keptWords.end()) {
        return std::string(text);
    }

    std::string lowered;
    icu::UnicodeString(first).toLower(icu::Locale::getRoot()).toUTF8String(lowered);
    lowered.append(text.substr(afterFirst));
    return lowered;
}

std::string lowercasedForSentence(std::string_view text, std::string_view languageCode)
{
    return lowercasedFirstLetter(text, languageCode, keptNames);
}

std::string lowercasedForSentence(std::string_view text)
{
    return lowercasedForSentence(text, TextLanguage::code());
}

} // namespace korvane
